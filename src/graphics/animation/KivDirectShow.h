// The video player. TDirectShowPlayer plays one movie file (decoded by the
// platform's video layer) and shows its pictures over the display
// component's frame, as a child window over the game's picture would be,
// at a place and size in the component's frame pixels. TKivDirectShowPlayer
// is the engine's single movie object behind the script's "show" object,
// shared by both script threads: it finds the file in the game's "movie\"
// folder (loose beside the data packs, or inside a pack), keeps the place in
// game coordinates (centred on a display larger than the game screen), does
// nothing while the MovieDecoder setting is 0, and keeps its state as the
// 156-byte record that save data and screen-mode changes store.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/uMisc_FixedRecord.h"
#include "graphics/display/dddd7.h"

namespace kiv {

namespace platform {
class TVideoStream;
class TVideoFrame;
class TTemporaryFile;
}  // namespace platform

class TDirectXPack;
class TStream;

// The saved state of the video player, 156 bytes.
namespace DirectShowRecord {
constexpr size_t Size = 156;
constexpr TRecordI32 X{0};
constexpr TRecordI32 Y{4};
constexpr TRecordI32 Width{8};
constexpr TRecordI32 Height{12};
// The name as given to Open: a length byte and up to 127 bytes.
constexpr TRecordText FileName{16, 128};
// 0 stopped, 1 paused, 2 playing.
constexpr TRecordI32 State{144};
constexpr TRecordI32 Volume{148};
constexpr TRecordI32 PositionMs{152};
static_assert(RecordLayoutTiles(Size, {X, Y, Width, Height, FileName, State, Volume, PositionMs}));
}  // namespace DirectShowRecord

class TDirectShowSaveRecord : public TFixedRecord {
 public:
  TDirectShowSaveRecord() : TFixedRecord(DirectShowRecord::Size) {}
};

// Volume 0..255 as the sound device's attenuation in hundredths of a
// decibel: -10000 (silence) when V / 255 is below 0.0001, else
// Round(1000 x log10(V / 255)) within -10000..0.
int32_t VolumeToHundredthsDb(int32_t Volume);

// One movie file shown over the display component's frame.
class TDirectShowPlayer : public TDDDDOverlay {
 public:
  // Owner: the display component the pictures show over (not owned; null
  // shows nothing).
  explicit TDirectShowPlayer(TDDDD7* Owner);
  ~TDirectShowPlayer() override;
  TDirectShowPlayer(const TDirectShowPlayer&) = delete;
  TDirectShowPlayer& operator=(const TDirectShowPlayer&) = delete;

  // Closes the movie; place 0, 0; size 200 x 200; volume 255.
  void Reset();
  // Opens a movie file on the disk (Temporary, when given, holds it and is
  // removed with the movie). False, nothing loaded, when the file is
  // missing or cannot be played. The picture stays hidden until Play.
  bool Open(const std::string& FileName, std::unique_ptr<platform::TTemporaryFile> Temporary = nullptr);
  void Close();
  // Shows the picture and runs the movie.
  virtual void Play();
  void Pause();
  // Stops the movie where it is and hides the picture.
  void Stop();
  // Place and size in the owner's frame pixels. With a movie loaded the
  // movie is paused, so that its current picture shows at the new place.
  void SetPosition(int32_t X, int32_t Y);
  void SetSize(int32_t Width, int32_t Height);
  // 0..255 (clamped).
  void SetVolume(int32_t V);
  // Positions in 100-nanosecond units, milliseconds from the start.
  void SeekTo(int64_t Position);
  void SeekMs(int64_t Ms) { SeekTo(Ms * 10000); }
  int64_t CurrentPosition();
  int32_t PositionMs() { return static_cast<int32_t>(CurrentPosition() / 10000); }
  int32_t DurationMs() const { return static_cast<int32_t>(stopPosition_ / 10000); }
  // Played to the end (the running movie then shows its last picture).
  bool AtEnd();
  // 0 not loaded, at the end or stopped; 1 paused; 2 playing.
  int32_t GetState();

  bool IsOpen() const { return open_; }
  bool Loaded() const { return loaded_; }
  const std::string& FileName() const { return fileName_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Volume() const { return volume_; }
  int32_t NativeWidth() const { return nativeWidth_; }
  int32_t NativeHeight() const { return nativeHeight_; }
  // Whether the picture shows over the frame.
  bool Visible() const { return visible_; }

  // The newest picture to the display (TDDDDOverlay).
  bool UpdateOverlay(platform::TDisplay& Display) override;
  void OverlayLost() override { shown_ = false; }

 private:
  void PauseAtPlace();
  void ApplyVolume();

  TDDDD7* owner_;
  bool open_ = false;
  bool loaded_ = false;
  std::string fileName_;
  int32_t x_ = 0, y_ = 0, width_ = 200, height_ = 200;
  int32_t volume_ = 255;
  int64_t stopPosition_ = 0, startPosition_ = 0;
  int32_t nativeWidth_ = 0, nativeHeight_ = 0;
  bool stopped_ = false;
  bool visible_ = false;
  // What the display shows over the frame.
  bool shown_ = false;
  platform::TRect shownPlace_;
  std::unique_ptr<platform::TVideoStream> stream_;
  std::unique_ptr<platform::TTemporaryFile> temporary_;
};

// The engine's movie object.
class TKivDirectShowPlayer {
 public:
  // Screen: the screen-mode owner, for the display component and its size
  // (not owned; null: no display, nothing is shown).
  explicit TKivDirectShowPlayer(TDirectXPack* Screen = nullptr);
  virtual ~TKivDirectShowPlayer();
  TKivDirectShowPlayer(const TKivDirectShowPlayer&) = delete;
  TKivDirectShowPlayer& operator=(const TKivDirectShowPlayer&) = delete;

  // Frees the movie; place 0, 0; size 200 x 200; no name; state 0;
  // volume 255; position 0.
  virtual void Clear();
  // The file Name in the data folder's "movie\" folder, or in a data pack
  // under "movie\" + Name. False when MovieDecoder is 0 or the file is
  // missing or cannot be played.
  bool Open(const std::string& Name);
  void Play();
  void Pause();
  void Stop();
  void SeekMs(int32_t Ms);
  // Game coordinates; centred on a display larger than the game screen.
  void SetPosition(int32_t X, int32_t Y);
  void SetSize(int32_t Width, int32_t Height);
  // A negative volume is kept as 0.
  void SetVolume(int32_t V);
  // 0 stopped or nothing loaded, 1 paused, 2 playing.
  virtual int32_t GetState();
  int32_t PositionMs();
  int32_t DurationMs();

  // The 156-byte record, with the current state and position.
  bool SaveToStream(TStream& Stream);
  // Reads a record and restores what it holds: the movie, its place, size,
  // volume, position and state. False when the stream holds less than a
  // record (the player is then cleared).
  bool LoadFromStream(TStream& Stream);
  // The record as bytes, and back (kept while the screen mode changes).
  virtual std::string SaveState();
  virtual void LoadState(const std::string& State);

  const TDirectShowSaveRecord& Record() const { return record_; }
  // The current movie (null when none).
  TDirectShowPlayer* Player() const { return player_.get(); }

 private:
  bool Enabled() const;

  TDirectXPack* screen_;
  std::unique_ptr<TDirectShowPlayer> player_;
  TDirectShowSaveRecord record_;
};

}  // namespace kiv
