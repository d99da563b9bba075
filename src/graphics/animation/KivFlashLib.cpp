/*
 * Hosts a platform Flash control for the engine's Flash movie object. TShockwaveFlashEx wraps one
 * control and turns its mouse messages into the handlers the player set. It also remembers the
 * control's left and top edges so that popup menus land in the parent's coordinates. TFlashPlayer
 * keeps the place, size, quality, menu flag and file name even while no control exists. It builds
 * a fresh control from its factory on each LoadMovie and copies those settings and handlers into
 * it. TKivFlashLib adds the game-folder lookup, the centring offset and a fixed save record, sends
 * the movie's FSCommand calls to OnEvent, and plays the record back on load.
 */
#include "graphics/animation/KivFlashLib.h"

#include <algorithm>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "platform/files.h"

namespace kiv {

// ---- TShockwaveFlashEx ----

TShockwaveFlashEx::TShockwaveFlashEx(std::unique_ptr<platform::TFlashControl> Control)
    : control_(std::move(Control)) {}

void TShockwaveFlashEx::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  // left_ and top_ are kept so that RButtonUp can place the popup menu in the parent's
  // coordinates.
  left_ = Left;
  top_ = Top;
  control_->SetBounds(Left, Top, Width, Height);
}

bool TShockwaveFlashEx::WndProc(TFlashMessage Message, uint32_t LParam) {
  // LParam packs x in the low 16 bits and y in the high 16 bits, each signed. For example,
  // 0xFFFF0005 gives x 5 and y -1, so a point above or left of the control comes out negative.
  const int32_t x = static_cast<int16_t>(LParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>(LParam >> 16);
  switch (Message) {
    case TFlashMessage::MouseMove:
      MouseMove(0, x, y);
      return true;
    case TFlashMessage::LButtonDown:
      MouseDown(mbLeft, 0, x, y);
      // pressed_ is set after MouseDown. MouseUp raises Click only while pressed_ is still set,
      // which is why pressed_ is cleared after MouseUp and not before it.
      pressed_ = true;
      return true;
    case TFlashMessage::LButtonUp:
      MouseUp(mbLeft, 0, x, y);
      pressed_ = false;
      // The result is false for a release only while LockMouseClick is set.
      return !LockMouseClick;
    case TFlashMessage::RButtonDown:
      pressed_ = true;
      // The control's own menu opens on this; it never sees it without one.
      return control_->Menu();
    case TFlashMessage::RButtonUp:
      if (PopupMenu && pressed_) {
        pressed_ = false;
        // The popup opens only after a right press that was not followed by the mouse leaving.
        PopupMenu(x + left_, y + top_);
      }
      return !LockMouseClick;
    case TFlashMessage::MouseLeave:
      // Leaving the control forgets the press, so a release outside the control gives no click and
      // no popup.
      pressed_ = false;
      return true;
  }
  return true;
}

void TShockwaveFlashEx::MouseDown(TFlashMouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TShockwaveFlashEx::MouseMove(uint32_t Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TShockwaveFlashEx::MouseUp(TFlashMouseButton Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  if (pressed_) Click();
}
void TShockwaveFlashEx::Click() {
  if (OnClick) OnClick(this);
}

// ---- TFlashPlayer ----

TFlashPlayer::TFlashPlayer(platform::TFlashControlFactory Factory) : factory_(std::move(Factory)) {
  // A null factory falls back to the platform's own control maker.
  if (!factory_) factory_ = platform::CreateFlashControl;
  Reset();
}

TFlashPlayer::~TFlashPlayer() {
  Reset();
}

void TFlashPlayer::Reset() {
  // The control is freed first, so the setters that follow only record their values. MovieFile is
  // not cleared.
  FreeControl();
  SetPosition(0, 0);
  SetSize(320, 240);
  SetQuality("AutoHigh");
  SetMenuFlag(false);
}

bool TFlashPlayer::LoadMovie(const std::string& FileName) {
  std::error_code code;
  // A missing file leaves MovieFile and any control as they were, and the function still returns
  // true. CreateControl can throw EFlashError from here.
  if (std::filesystem::is_regular_file(FileName, code)) {
    MovieFile = std::filesystem::absolute(FileName, code).string();
    CreateControl();
  }
  return true;
}

bool TFlashPlayer::CreateControl() {
  // The old control is freed before the factory runs. An exception or a null result therefore
  // leaves no control, and EFlashError is thrown.
  FreeControl();
  std::unique_ptr<platform::TFlashControl> made;
  try {
    made = factory_();
  } catch (const std::exception&) {
    made.reset();
  }
  if (!made) throw EFlashError(flash_texts::kCreateFailed);
  control_ = std::make_unique<TShockwaveFlashEx>(std::move(made));
  platform::TFlashControl& control = control_->Control();
  control.SetMenu(MenuFlag);
  control.SetLoop(false);
  control.SetScale("Medium");
  // This is set to "High" while the movie loads; the chosen Quality is applied after the bounds
  // are set.
  control.SetQuality2("High");
  control.Hide();
  control.LoadMovie(0, MovieFile);
  control_->SetBounds(X, Y, Width, Height);
  control.SetQuality2(Quality);
  control_->OnMouseMove = OnMouseMove;
  control_->OnMouseDown = OnMouseDown;
  control_->OnMouseUp = OnMouseUp;
  control_->OnClick = OnClick;
  control.Rewind();
  // A new control ends rewound, stopped and hidden, so nothing shows until Play. OnFSCommand is
  // wired only by Play.
  StopAndHide();
  return true;
}

void TFlashPlayer::FreeControl() {
  if (!control_) return;
  StopAndHide();
  control_->Control().Hide();
  // The control's handler captures the player, so it is cut off before the control is destroyed.
  control_->Control().OnFSCommand = nullptr;
  control_.reset();
}

void TFlashPlayer::Play() {
  if (!control_) return;
  // The handlers are copied again, so that handlers changed after the load take effect.
  control_->OnMouseMove = OnMouseMove;
  control_->OnMouseDown = OnMouseDown;
  control_->OnMouseUp = OnMouseUp;
  control_->OnClick = OnClick;
  control_->OnFSCommand = OnFSCommand;
  platform::TFlashControl& control = control_->Control();
  // The movie's calls reach the player's handler as it is when they come.
  control.OnFSCommand = [this](const std::string& command, const std::string& args) {
    // The wrapper's handler is read at each call, not when this lambda is made.
    if (control_ && control_->OnFSCommand) control_->OnFSCommand(command, args);
  };
  control.Show();
  control.SetFocus();
  control_->SetBounds(X, Y, Width, Height);
  control.SetQuality2(Quality);
  control.Play();
  control.SetFocus();
  control.Update();
}

void TFlashPlayer::Stop() {
  if (control_) control_->Control().Stop();
}

void TFlashPlayer::StopAndHide() {
  if (!control_) return;
  control_->Control().Stop();
  control_->Control().Rewind();
  control_->Control().Hide();
}

void TFlashPlayer::Rewind() {
  if (control_) control_->Control().Rewind();
}

void TFlashPlayer::GotoFrame(int32_t Frame) {
  // Example: with 10 frames, 15 becomes 9 and -3 becomes 0.
  if (Frame < 0) Frame = 0;
  const int32_t total = TotalFrames();
  if (Frame > total - 1) Frame = total - 1;
  if (control_) control_->Control().GotoFrame(Frame);
}

void TFlashPlayer::SetPosition(int32_t NewX, int32_t NewY) {
  X = NewX;
  Y = NewY;
  if (!control_) return;
  control_->SetBounds(X, Y, Width, Height);
  // Focus is moved only to a control that is showing.
  if (control_->Control().Visible()) control_->Control().SetFocus();
}

void TFlashPlayer::SetSize(int32_t NewWidth, int32_t NewHeight) {
  Width = NewWidth;
  Height = NewHeight;
  if (!control_) return;
  platform::TFlashControl& control = control_->Control();
  // The control is hidden and resized at its current place, then recreated and shown, and only
  // then moved to X and Y.
  control.Hide();
  control_->SetBounds(control_->Left(), control_->Top(), Width, Height);
  control.Recreate();
  control.Show();
  control_->SetBounds(X, Y, Width, Height);
  control.Update();
  control.SetFocus();
}

void TFlashPlayer::SetQuality(const std::string& Text) {
  Quality = Text;
  if (control_) control_->Control().SetQuality2(Text);
}

void TFlashPlayer::SetMenuFlag(bool Flag) {
  // The flag reaches a control only when CreateControl next runs.
  MenuFlag = Flag;
}

void TFlashPlayer::SetVariable(const std::string& Name, const std::string& Value) {
  if (control_ && !Name.empty()) control_->Control().SetVariable(Name, Value);
}

void TFlashPlayer::GetVariable(const std::string& Name, std::string& Value) {
  // Value is cleared first, so it comes back empty when there is no control or no name.
  Value.clear();
  if (control_ && !Name.empty()) Value = control_->Control().GetVariable(Name);
}

int32_t TFlashPlayer::TotalFrames() {
  return control_ ? control_->Control().TotalFrames() : 0;
}

int32_t TFlashPlayer::CurrentFrame() {
  return control_ ? control_->Control().CurrentFrame() : 0;
}

bool TFlashPlayer::IsLoaded() const {
  // Loaded means a control exists and a file name is set, whether or not it is playing.
  return control_ && !MovieFile.empty();
}

bool TFlashPlayer::IsPlaying() const {
  return control_ && control_->Control().IsPlaying();
}

// ---- TKivFlashLib ----

TKivFlashLib::TKivFlashLib(TDirectXPack* Screen, platform::TFlashControlFactory Factory)
    : screen_(Screen), player_(std::make_unique<TFlashPlayer>(std::move(Factory))) {
  // The movie's calls go through to OnEvent as it is at the time of each call.
  player_->OnFSCommand = [this](const std::string& command, const std::string& args) {
    if (OnEvent) OnEvent(command, args);
  };
  Clear();
}

TKivFlashLib::~TKivFlashLib() = default;

void TKivFlashLib::Clear() {
  player_->Reset();
  // The player is reset and the record is wiped. Unlike TKivDirectShowPlayer::Open, Open here does
  // not call Clear first.
  TRecordWriter(record_.Bytes()).Clear();
}

bool TKivFlashLib::Open(const std::string& Name) {
  const std::string name = DataFolder + "movie\\" + Name;
  // The name is recorded only once the file is found inside the game folder. A later failure to
  // create the control propagates from LoadMovie.
  if (!platform::GamePathStaysInside(name)) return false;
  const auto found = platform::ResolveGamePath(name);
  std::error_code code;
  if (!found || !std::filesystem::is_regular_file(*found, code)) return false;
  record_.Put(FlashRecord::FileName, Name);
  player_->LoadMovie(found->string());
  return true;
}

void TKivFlashLib::Play() {
  player_->Play();
}
void TKivFlashLib::Stop() {
  player_->Stop();
}
void TKivFlashLib::GotoFrame(int32_t Frame) {
  player_->GotoFrame(Frame);
}
int32_t TKivFlashLib::CurrentFrame() {
  return player_->CurrentFrame();
}
int32_t TKivFlashLib::TotalFrames() {
  return player_->TotalFrames();
}
void TKivFlashLib::SetVariable(const std::string& Name, const std::string& Value) {
  player_->SetVariable(Name, Value);
}
void TKivFlashLib::GetVariable(const std::string& Name, std::string& Value) {
  player_->GetVariable(Name, Value);
}

void TKivFlashLib::SetPosition(int32_t X, int32_t Y) {
  record_.Put(FlashRecord::X, X);
  record_.Put(FlashRecord::Y, Y);
  int32_t offsetX = 0, offsetY = 0;
  if (screen_ && screen_->DDDD) {
    // This is the same centring offset as the video player uses. For example, a display 1024 wide
    // with an 800-wide screen gives 112.
    offsetX = (screen_->DDDD->DisplayWidth() - SystemSettings.ScreenWidth) / 2;
    offsetY = (screen_->DDDD->DisplayHeight() - SystemSettings.ScreenHeight) / 2;
  }
  player_->SetPosition(X + offsetX, Y + offsetY);
}

void TKivFlashLib::SetSize(int32_t Width, int32_t Height) {
  record_.Put(FlashRecord::Width, Width);
  record_.Put(FlashRecord::Height, Height);
  player_->SetSize(Width, Height);
}

int32_t TKivFlashLib::GetState() {
  // 2 means playing, 1 means loaded but not playing, and 0 means no control or no file.
  if (player_->IsPlaying()) return 2;
  if (player_->IsLoaded()) return 1;
  return 0;
}

bool TKivFlashLib::SaveToStream(TStream& Stream) {
  // The state is stored as one byte.
  record_.Put(FlashRecord::State, static_cast<uint8_t>(GetState()));
  record_.Put(FlashRecord::Frame, CurrentFrame());
  return record_.WriteTo(Stream);
}

namespace {

// The values of the saved record, each with its field.
struct TSavedMovie {
  // Width and height default to 0 here, not the 320 x 240 used by Reset.
  uint8_t State = 0;
  std::string FileName;
  int32_t X = 0, Y = 0;
  int32_t Width = 0, Height = 0;
  int32_t Frame = 0;
};

namespace fr = FlashRecord;
using M = TSavedMovie;
constexpr auto kSavedMovieFields =
    RecordFields(BindField(fr::State, &M::State), BindField(fr::FileName, &M::FileName), BindField(fr::X, &M::X),
                 BindField(fr::Y, &M::Y), BindField(fr::Width, &M::Width), BindField(fr::Height, &M::Height),
                 BindField(fr::Frame, &M::Frame));

}  // namespace

bool TKivFlashLib::LoadFromStream(TStream& Stream) {
  // Only state 2 acts on load. States 0 and 1 leave the reopened movie rewound, stopped and
  // hidden. Without a name, the place and size are still passed on, and the player keeps them.
  Clear();
  TFlashSaveRecord read;
  if (!read.ReadFrom(Stream)) return false;
  TSavedMovie saved;
  read.GetFields(saved, kSavedMovieFields);
  // A length byte beyond the name's field reads as the whole field (127
  // bytes), and is stored so.
  read.Put(FlashRecord::FileName, saved.FileName);
  if (!saved.FileName.empty()) Open(saved.FileName);
  SetPosition(saved.X, saved.Y);
  SetSize(saved.Width, saved.Height);
  // The saved frame is reached before Play, so playing resumes there.
  GotoFrame(saved.Frame);
  if (saved.State == 2) Play();
  // The read record replaces the current one whole, including the name as trimmed above.
  record_ = read;
  return true;
}

std::string TKivFlashLib::SaveState() {
  TMemoryStream stream;
  SaveToStream(stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

void TKivFlashLib::LoadState(const std::string& State) {
  // If the bytes are fewer than a record, the movie object is left cleared.
  TMemoryStream stream(State.data(), State.size());
  LoadFromStream(stream);
}

}  // namespace kiv
