/*
 * Plays one movie through the platform video stream, and keeps the engine's movie object in step
 * with a fixed save record. TDirectShowPlayer holds the stream, the place and size, and the
 * loaded, stopped and visible flags. The display calls UpdateOverlay on it to take the newest
 * decoded picture, or to hide the picture once the movie is stopped or closed.
 * TKivDirectShowPlayer finds the file, either loose or copied out of a pack into a temporary file,
 * and owns one TDirectShowPlayer at a time. It writes each setting into its record as it passes
 * the setting on, so that SaveToStream and LoadFromStream can store the state and play it back.
 * Stream positions are divided by 100 on the way out and multiplied by 100 on the way in.
 */
#include "graphics/animation/KivDirectShow.h"

#include <algorithm>
#include <cmath>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/display/DirectXPackLib.h"
#include "platform/files.h"
#include "platform/video.h"

namespace kiv {

// Worked example: Volume 128 gives ratio 0.502, log10 -0.2993 and level -299. Volume 255 gives 0.
// Volume 0, or any negative volume, falls under the threshold and gives -10000. A volume above 255
// would give a positive level, which the clamp holds at 0.
int32_t VolumeToHundredthsDb(int32_t Volume) {
  const double ratio = Volume / 255.0;
  if (ratio < 0.0001) return -10000;
  const double level = std::nearbyint(1000.0 * std::log10(ratio));
  return static_cast<int32_t>(std::clamp(level, -10000.0, 0.0));
}

// ---- TDirectShowPlayer ----

TDirectShowPlayer::TDirectShowPlayer(TDDDD7* Owner) : owner_(Owner) {
  // open_ is still false here, so Reset only sets the defaults.
  Reset();
}

TDirectShowPlayer::~TDirectShowPlayer() {
  Close();
  // Open set this object as the owner's Overlay; it is handed back only after Close, so the stream
  // is gone first.
  if (owner_) owner_->ReleaseOverlay(this);
}

void TDirectShowPlayer::Reset() {
  if (open_) Close();
  x_ = y_ = 0;
  width_ = height_ = 200;
  volume_ = 255;
}

// Reset runs first, so a failed Open leaves nothing loaded and the place, size and volume at their
// defaults.
bool TDirectShowPlayer::Open(const std::string& FileName,
                             std::unique_ptr<platform::TTemporaryFile> Temporary) {
  Reset();
  std::error_code code;
  const std::filesystem::path file = Temporary ? Temporary->Path() : std::filesystem::path(FileName);
  // Passing code keeps is_regular_file from throwing, and an error reads as false. The temporary
  // file's path wins over FileName, which is empty when the movie came from a pack.
  if (file.empty() || !std::filesystem::is_regular_file(file, code)) return false;
  // A file that is no movie, or a damaged one, is refused here (the game
  // goes on without it) rather than opened as a movie that never plays.
  stream_ = platform::TVideoStream::Open(file);
  if (!stream_) return false;
  // Temporary is taken only once the stream has opened. On either false return the parameter still
  // owns it, and it is released when Open returns.
  temporary_ = std::move(Temporary);
  fileName_ = FileName;
  open_ = loaded_ = true;
  stopped_ = false;
  visible_ = false;
  startPosition_ = 0;
  stopPosition_ = stream_->Duration() / 100;
  // This must follow loaded_ = true, because ApplyVolume does nothing while nothing is loaded.
  ApplyVolume();
  nativeWidth_ = stream_->NativeWidth();
  nativeHeight_ = stream_->NativeHeight();
  if (owner_) owner_->Overlay = this;
  // This keeps the reset place (0, 0) and the native size. Both calls pause the stream, so the
  // movie opens paused and stays hidden until Play sets visible_.
  SetPosition(x_, y_);
  SetSize(nativeWidth_, nativeHeight_);
  return true;
}

void TDirectShowPlayer::Close() {
  if (!open_) return;
  // Stop has to come before stream_ is reset, because it still reaches the stream while loaded_ is
  // set. It also clears visible_, so the next UpdateOverlay hides the picture.
  Stop();
  stream_.reset();
  temporary_.reset();
  open_ = loaded_ = false;
  fileName_.clear();
  nativeWidth_ = nativeHeight_ = 0;
  stopPosition_ = startPosition_ = 0;
}

void TDirectShowPlayer::Play() {
  if (!loaded_) return;
  visible_ = true;
  stopped_ = false;
  stream_->Play();
}

void TDirectShowPlayer::Pause() {
  if (!loaded_) return;
  stopped_ = false;
  stream_->Pause();
}

void TDirectShowPlayer::Stop() {
  if (!loaded_) return;
  // The stream is paused rather than stopped, so the position is kept. stopped_ alone makes
  // GetState report 0.
  stream_->Pause();
  stopped_ = true;
  visible_ = false;
}

void TDirectShowPlayer::PauseAtPlace() {
  if (!loaded_) return;
  stopped_ = false;
  stream_->Pause();
}

void TDirectShowPlayer::SetPosition(int32_t X, int32_t Y) {
  x_ = X;
  y_ = Y;
  // Moving a loaded movie pauses it; with none loaded, only the place is recorded.
  PauseAtPlace();
}

void TDirectShowPlayer::SetSize(int32_t Width, int32_t Height) {
  width_ = Width;
  height_ = Height;
  PauseAtPlace();
}

void TDirectShowPlayer::SetVolume(int32_t V) {
  volume_ = std::clamp(V, 0, 255);
  ApplyVolume();
}

void TDirectShowPlayer::ApplyVolume() {
  if (!loaded_) return;
  const int32_t hundredths = VolumeToHundredthsDb(volume_);
  // 10^(h/2000) equals the square root of V / 255. For example, volume 128 gives h = -299 and gain
  // 0.709. Silence is sent as exactly 0.
  stream_->SetVolume(hundredths <= -10000 ? 0.0 : std::pow(10.0, hundredths / 2000.0));
}

void TDirectShowPlayer::SeekTo(int64_t Position) {
  if (!loaded_) return;
  // A negative position seeks to the start.
  stream_->Seek(std::max<int64_t>(Position, 0) * 100);
}

int64_t TDirectShowPlayer::CurrentPosition() {
  if (!loaded_) return 0;
  return stream_->Position() / 100;
}

bool TDirectShowPlayer::AtEnd() {
  // An unknown or zero length never counts as the end. Otherwise a position fewer than 16 units
  // from the stop position, on either side, counts: stop 50,000,000 with position 49,999,990 gives
  // a difference of -10, which is true.
  if (!loaded_ || stopPosition_ <= 0) return false;
  if (stream_->Ended()) return true;
  const int64_t difference = CurrentPosition() - stopPosition_;
  return difference > -16 && difference < 16;
}

int32_t TDirectShowPlayer::GetState() {
  // The end and the stopped flag both override the stream's own state, so a movie played out reads
  // as 0 even though the stream may still say Playing.
  if (!loaded_ || AtEnd() || stopped_) return 0;
  switch (stream_->State()) {
    case platform::TVideoState::Playing:
      return 2;
    case platform::TVideoState::Paused:
      return 1;
    default:
      return 0;
  }
}

bool TDirectShowPlayer::UpdateOverlay(platform::TDisplay& Display) {
  // When there is nothing to show, the overlay is hidden once. The function returns true only when
  // that hiding happened, and false when the overlay was already hidden.
  if (!loaded_ || !visible_ || width_ <= 0 || height_ <= 0) {
    if (!shown_) return false;
    Display.HideOverlay();
    shown_ = false;
    return true;
  }
  const platform::TRect place{x_, y_, width_, height_};
  const bool moved = !shown_ || place.x != shownPlace_.x || place.y != shownPlace_.y ||
                     place.width != shownPlace_.width || place.height != shownPlace_.height;
  // TakeFrame yields null when no new picture has been decoded. If the place is unchanged and no
  // new picture has come, nothing is sent and the result is false.
  std::shared_ptr<platform::TVideoFrame> frame = stream_->TakeFrame();
  if (!frame && moved) {
    // The picture kept by the display goes to the new place; a display that
    // lost it is given the last picture again.
    if (!Display.SetOverlay(nullptr, 0, 0, 0, place))
      frame = stream_->LastFrame();
    else {
      shown_ = true;
      shownPlace_ = place;
      return true;
    }
  }
  // This is reached with no frame when the display refused the move and LastFrame had no picture
  // either.
  if (!frame) return false;
  if (!Display.SetOverlay(frame->Planes, frame->Strides, frame->Width, frame->Height, place)) return false;
  shown_ = true;
  shownPlace_ = place;
  return true;
}

// ---- TKivDirectShowPlayer ----

namespace {

// The values of the saved record (a player cleared holds these defaults),
// each with its field.
struct TSavedPlayer {
  // These defaults match what TKivDirectShowPlayer::Clear writes, so a cleared record and an empty
  // TSavedPlayer agree.
  int32_t X = 0, Y = 0;
  int32_t Width = 200, Height = 200;
  std::string FileName;
  int32_t State = 0;
  int32_t Volume = 255;
  int32_t PositionMs = 0;
};

namespace r = DirectShowRecord;
using P = TSavedPlayer;
// The bindings let PutFields and GetFields copy all eight fields in one call each.
constexpr auto kSavedFields = RecordFields(
    BindField(r::X, &P::X), BindField(r::Y, &P::Y), BindField(r::Width, &P::Width),
    BindField(r::Height, &P::Height), BindField(r::FileName, &P::FileName), BindField(r::State, &P::State),
    BindField(r::Volume, &P::Volume), BindField(r::PositionMs, &P::PositionMs));

}  // namespace

TKivDirectShowPlayer::TKivDirectShowPlayer(TDirectXPack* Screen) : screen_(Screen) {
  Clear();
}

TKivDirectShowPlayer::~TKivDirectShowPlayer() = default;

bool TKivDirectShowPlayer::Enabled() const {
  // Every public call below is skipped unless a movie is open and the decoder setting is on. This
  // includes the record writes in the setters, so a place set before Open is not recorded.
  return SystemSettings.MovieDecoder != 0 && player_;
}

void TKivDirectShowPlayer::Clear() {
  // Destroying the player closes its movie and returns the overlay to the display.
  player_.reset();
  record_.PutFields(TSavedPlayer{}, kSavedFields);
}

bool TKivDirectShowPlayer::Open(const std::string& Name) {
  // The Clear at the start means a failed Open leaves a cleared record and no player.
  Clear();
  if (SystemSettings.MovieDecoder == 0) return false;
  // A loose file in the data folder's "movie\" folder, else one kept in a
  // data pack, which the decoder reads from a private copy on the disk.
  const std::string loose = DataFolder + "movie\\" + Name;
  std::string path;
  std::unique_ptr<platform::TTemporaryFile> temporary;
  // A name that leads outside the game folder skips the loose lookup and goes straight to the
  // packs.
  if (platform::GamePathStaysInside(loose)) {
    if (auto found = platform::ResolveGamePath(loose); found && std::filesystem::is_regular_file(*found))
      path = found->string();
  }
  if (path.empty()) {
    std::unique_ptr<TMemoryStream> packed = OpenDataFileStream("movie\\" + Name);
    if (!packed) return false;
    // An extension is taken only when the last dot or backslash is a dot. For example, "intro.mpg"
    // gives ".mpg", while "a.b\intro" gives none.
    const size_t dot = Name.find_last_of(".\\");
    const std::string extension =
        dot != std::string::npos && Name[dot] == '.' ? Name.substr(dot) : std::string();
    temporary =
        std::make_unique<platform::TTemporaryFile>(packed->Memory(), size_t(packed->Size()), extension);
    // An empty path means the packed bytes could not be written to disk.
    if (temporary->Path().empty()) return false;
  }
  auto player = std::make_unique<TDirectShowPlayer>(screen_ ? screen_->DDDD : nullptr);
  if (!player->Open(path, std::move(temporary))) return false;
  player_ = std::move(player);
  // The record keeps Name as given, not the resolved path.
  record_.Put(DirectShowRecord::FileName, Name);
  record_.Put(DirectShowRecord::Width, player_->NativeWidth());
  record_.Put(DirectShowRecord::Height, player_->NativeHeight());
  // After the Clear above, the record's X and Y are 0, so the movie starts at the game's top-left
  // corner plus the centring offset.
  SetPosition(record_.Get(DirectShowRecord::X), record_.Get(DirectShowRecord::Y));
  SetSize(player_->NativeWidth(), player_->NativeHeight());
  return true;
}

void TKivDirectShowPlayer::Play() {
  if (Enabled()) player_->Play();
}
void TKivDirectShowPlayer::Pause() {
  if (Enabled()) player_->Pause();
}
void TKivDirectShowPlayer::Stop() {
  if (Enabled()) player_->Stop();
}
void TKivDirectShowPlayer::SeekMs(int32_t Ms) {
  if (Enabled()) player_->SeekMs(Ms);
}

void TKivDirectShowPlayer::SetPosition(int32_t X, int32_t Y) {
  if (!Enabled()) return;
  record_.Put(DirectShowRecord::X, X);
  record_.Put(DirectShowRecord::Y, Y);
  int32_t offsetX = 0, offsetY = 0;
  if (screen_ && screen_->DDDD) {
    // Example: a display 1280 wide with a game screen 800 wide gives an offset of 240. A display
    // smaller than the screen gives a negative offset.
    offsetX = (screen_->DDDD->DisplayWidth() - SystemSettings.ScreenWidth) / 2;
    offsetY = (screen_->DDDD->DisplayHeight() - SystemSettings.ScreenHeight) / 2;
  }
  player_->SetPosition(X + offsetX, Y + offsetY);
}

void TKivDirectShowPlayer::SetSize(int32_t Width, int32_t Height) {
  if (!Enabled()) return;
  record_.Put(DirectShowRecord::Width, Width);
  record_.Put(DirectShowRecord::Height, Height);
  player_->SetSize(Width, Height);
}

void TKivDirectShowPlayer::SetVolume(int32_t V) {
  if (!Enabled()) return;
  // Only the lower bound is applied here. A volume of 300 is recorded as 300, and the player plays
  // it at 255.
  V = std::max(V, 0);
  record_.Put(DirectShowRecord::Volume, V);
  player_->SetVolume(V);
}

int32_t TKivDirectShowPlayer::GetState() {
  return Enabled() ? player_->GetState() : 0;
}
int32_t TKivDirectShowPlayer::PositionMs() {
  return Enabled() ? player_->PositionMs() : 0;
}
int32_t TKivDirectShowPlayer::DurationMs() {
  return Enabled() ? player_->DurationMs() : 0;
}

bool TKivDirectShowPlayer::SaveToStream(TStream& Stream) {
  // Only the position and state are refreshed here; the setters already keep the other fields
  // current.
  record_.Put(DirectShowRecord::PositionMs, PositionMs());
  record_.Put(DirectShowRecord::State, GetState());
  return record_.WriteTo(Stream);
}

bool TKivDirectShowPlayer::LoadFromStream(TStream& Stream) {
  // The movie is opened first, and the state is applied last. This way a movie that should play
  // starts from the restored position. If Open fails, the setters that follow do nothing.
  Clear();
  TDirectShowSaveRecord read;
  if (!read.ReadFrom(Stream)) return false;
  TSavedPlayer saved;
  read.GetFields(saved, kSavedFields);
  // A length byte beyond the name's field reads as the whole field (127
  // bytes), and is stored so.
  read.Put(DirectShowRecord::FileName, saved.FileName);
  if (!saved.FileName.empty()) Open(saved.FileName);
  SetPosition(saved.X, saved.Y);
  SetSize(saved.Width, saved.Height);
  SetVolume(saved.Volume);
  SeekMs(saved.PositionMs);
  switch (saved.State) {
    case 0:
      // State 0 stops the movie, which hides it.
      Stop();
      break;
    case 1:
      Pause();
      break;
    case 2:
      Play();
      break;
    default:
      break;
  }
  // The record is replaced by the one read. Values the setters skipped, because nothing was
  // loaded, are kept for the next save.
  record_ = read;
  return true;
}

std::string TKivDirectShowPlayer::SaveState() {
  TMemoryStream stream;
  SaveToStream(stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

void TKivDirectShowPlayer::LoadState(const std::string& State) {
  // If the bytes are fewer than a record, the player is left cleared.
  TMemoryStream stream(State.data(), State.size());
  LoadFromStream(stream);
}

}  // namespace kiv
