// The message-log screen (frame state 8): the entries of the message log,
// oldest first, in one message window over the frozen game scene, laid out
// by "System\Log\Layout.dat" (or the layout a script chose). It scrolls by
// wheel, keys and its scroll bar, shows a picture per speaker group, a voice
// icon on lines that have a voice and a border under every entry; a click on
// a line replays that entry's voice on the last streamed channel.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

class TARGB8888;
class TImageLib;
class TImageScrollBar;
class TKivScreenHost;
class TLayoutFile;
class TMessageSelect;

class TKivLog {
 public:
  static constexpr int32_t kGroupCount = 32;
  // Close requests (Result) and the line loop's bound per frame.
  static constexpr int32_t kClosing = -1;
  static constexpr int32_t kMaxFillSteps = 4096;

  explicit TKivLog(TKivScreenHost* host);
  virtual ~TKivLog();
  TKivLog(const TKivLog&) = delete;
  TKivLog& operator=(const TKivLog&) = delete;

  // Whether the thread's log layout or "System\Log\Layout.dat" resolves;
  // without it the engine runs the script label "@@LOG" instead.
  virtual bool LayoutExists();
  virtual void Open();
  // One frame: true when the log is to close.
  virtual bool Update(int64_t elapsed);
  virtual void Draw();
  // The replayed voice fades out; the screen closes.
  virtual void Close();
  virtual void Reset() { Clear(); }
  // Frees everything built from the layout and forgets it, so that the
  // next Open reads the layout again.
  void Clear();

  // The speaker group 0..31 of a name: the first group listing the name
  // (letter case ignored) or "*"; 31 for an empty name or no match.
  int32_t FindActor(const std::string& name) const;

  TKivScreenHost* Host;  // not owned

  // State, readable by tests and the engine.
  bool IsOpen() const { return isOpen_; }
  int32_t Result() const { return result_; }
  int32_t MuteTime() const { return muteTime_; }
  TMessageSelect* Lines() const { return lines_.get(); }
  TImageScrollBar* ScrollBar() const { return scrollBar_.get(); }
  const std::string& LayoutName() const { return layoutName_; }
  // How many entries the last frame typed into the lines.
  int32_t LastFillSteps() const { return lastFillSteps_; }

 private:
  struct TGroup {
    std::vector<std::string> Names;
    uint32_t LineColor = 0;
    uint32_t TextColor = 0xFFFFFFFF;
    std::unique_ptr<TARGB8888> Image;
  };

  void LoadLayout();
  void ReadLayout(const TLayoutFile& layout);
  void ReadGroup(int32_t index, const std::string& value);
  void CaptureBackground();
  void BuildLines();
  void HandleMouse();
  void HandleClick(int32_t mode);
  void ScrollBy(int32_t step);
  void ScrollTo(int32_t value);
  bool AtNewest() const;
  void FillLines();
  // The text an entry starts with: the name piece through DivideNameFormat.
  std::string NamePrefix(const std::string& speaker, int32_t group) const;
  void ReplayVoice(int32_t entry, const std::string& voice);
  int32_t EntryCount() const;

  std::unique_ptr<TImageScrollBar> scrollBar_;
  std::unique_ptr<TARGB8888> background_;
  std::unique_ptr<TMessageSelect> lines_;
  std::unique_ptr<TARGB8888> voiceIcon_;
  std::unique_ptr<TImageLib> backImage_;
  std::array<TGroup, kGroupCount> groups_;
  // The speaker group of each line (its picture).
  std::array<int32_t, 128> lineGroups_{};
  // The empty-log text is on the page.
  bool emptyShown_ = false;

  int32_t screenWidth_ = 0, screenHeight_ = 0;
  bool isOpen_ = false;
  int32_t charImageX_ = 0, charImageY_ = 0, voiceIconX_ = 0, voiceIconY_ = 0, msgX_ = 0, msgY_ = 0;
  std::array<int32_t, 4> msgHitRect_{}, msgTextRect_{};
  int32_t msgSpace_ = 0;
  std::string backImageName_;
  uint32_t bgColor_ = 0, selectColor_ = 0, borderLineColor_ = 0;
  bool lockColor_ = false, lockSize_ = false, lockFontNo_ = false, lockPitch_ = false;
  int32_t returnSpace_ = 0;
  std::array<int32_t, 2> fontPitch_{}, fontSize_{24, 24}, rubyPitch_{}, rubySize_{24, 24}, rubyPosition_{};
  int32_t fontNo_ = 0, rubyFontNo_ = 0;
  std::string emptyText_;
  int32_t beginMuteTime_ = 0, muteTime_ = 0;
  std::string divideNameText_;
  int32_t divideNameIndex_ = 0;
  std::string divideNameFormat_;
  std::string layoutName_;
  int32_t defaultViewCount_ = 4;
  bool wheelDownReturnGame_ = false;
  int32_t result_ = 0;
  int32_t lastFillSteps_ = 0;
};

}  // namespace kiv
