#include "objects/widgets/ButtonLib.h"

#include "foundation/uMisc_FixedRecord.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace {

// The button record, saved raw after the message window's state.
namespace button_record {
constexpr TRecordU8 Checked{0};
constexpr TRecordU8 Locked{1};
constexpr TRecordI32 ClickMarker{2};
constexpr TRecordZero Reserved{6, 126};
static_assert(RecordLayoutTiles(TButtonLib::kRecordSize, {Checked, Locked, ClickMarker, Reserved}));
}  // namespace button_record

bool StartsWith(std::string_view Text, std::string_view Head) {
  return Text.substr(0, Head.size()) == Head;
}

}  // namespace

TButtonLib::TButtonLib(TSound* Sound) : TMessageLib(Sound) {
  // A caption is drawn whole at once, never waits for a click and never
  // enters the message log (a button has no log).
  DefaultInterval = -1;
  PageWaits = 0;
  RenderAtOnce = 1;
  // The message window's constructor has reset it already, and the button's
  // own states start reset: a second reset would only redo that work for
  // every button a screen builds.
}

// No reset on the way out: a reset plays nothing out and stops nothing (the
// animation and the window free what they hold as they go), and it would
// type out pending text and build new animation data only to free it, for
// every button a screen drops.
TButtonLib::~TButtonLib() = default;

void TButtonLib::ResetButton() {
  TMessageLib::Reset();
  checked_ = 0;
  locked_ = 0;
  clickMarker_ = 0;
}

void TButtonLib::Update(int32_t KindMask, int32_t Ms) {
  TMessageLib::Update(KindMask, Ms);
  if (clickMarker_ > 0) --clickMarker_;
}

bool TButtonLib::AtRest() const {
  return clickMarker_ <= 0 && TMessageLib::AtRest();
}

bool TButtonLib::IsCheckMotion(std::string_view Name) {
  return StartsWith(SjisLowerCase(Name), "*oncheck");
}

bool TButtonLib::IsLockMotion(std::string_view Name) {
  return StartsWith(SjisLowerCase(Name), "*onlock");
}

void TButtonLib::SetChecked(uint8_t Flag) {
  if (Flag == checked_) return;
  checked_ = Flag;
  DispatchMouseEvent(0);
  if (Flag != 0) {
    if (OnCheck) OnCheck(this);
  } else if (OnUncheck) {
    OnUncheck(this);
  }
}

void TButtonLib::SetLocked(uint8_t Flag) {
  if (Flag == locked_) return;
  locked_ = Flag;
  DispatchMouseEvent(0);
}

bool TButtonLib::Click(int32_t KindMask, int32_t X, int32_t Y) {
  state_.PointerX = X;
  state_.PointerY = Y;
  if (!IsEnabled() || !(state_.InputMask & KindMask) || locked_ || !HitTest(KindMask, X, Y)) return false;
  const std::string_view motion = checked_ ? "*OnCheckClick" : "*OnClick";
  if (FindMotion(motion) >= 0) SetMotionByName(motion, true);
  clickMarker_ = kClickFrames;
  if (OnClick) OnClick(this);
  return true;
}

void TButtonLib::PlayFirstMotion(std::string_view A, std::string_view B, std::string_view C) {
  if (FindMotion(A) >= 0)
    SetMotionByName(A, false);
  else if (FindMotion(B) >= 0)
    SetMotionByName(B, false);
  else
    SetMotionByName(C, false);
}

void TButtonLib::DispatchMouseEvent(uint8_t ShiftState) {
  if (OnGetMousePos) OnGetMousePos(state_.PointerX, state_.PointerY);
  // Every test below looks at the motion shown when the event came.
  const std::string name = SjisLowerCase(GetMotionName());
  const bool held = (ShiftState & kLeftButton) != 0;

  if (!locked_ && !checked_) {
    if (StartsWith(name, "*onlock"))
      PlayFirstMotion("*OffLock", "*OffLock", "*OffMouse");
    else if (StartsWith(name, "*oncheck"))
      PlayFirstMotion("*OffCheck", "*OffCheck", "*OffMouse");
    else if (name == "*onclick")
      PlayFirstMotion("*OffMouse", "*OffMouse", "*OffMouse");
    TMessageLib::DispatchMouseEvent(ShiftState);
    return;
  }

  // Locked wins over checked; both looks follow the same rule under their
  // own motion names.
  const bool hit = HitTest(0xFFFFFF, state_.PointerX, state_.PointerY);
  if (locked_) {
    if (!StartsWith(name, "*onlock")) SetMotionByName("*OnLock", true);
    if (hit)
      PlayFirstMotion(held ? "*OnLockOnMouseDown" : "*OnLockOnMouse", "*OnLockOnMouse", "*OnLock");
    else if (name == "*onlockonmouse" || name == "*onlockonmousedown")
      PlayFirstMotion("*OnLockOffMouse", "*OnLockOffMouse", "*OnLock");
  } else {
    if (!StartsWith(name, "*oncheck")) SetMotionByName("*OnCheck", true);
    if (hit)
      PlayFirstMotion(held ? "*OnCheckOnMouseDown" : "*OnCheckOnMouse", "*OnCheckOnMouse", "*OnCheck");
    else if (name == "*oncheckonmouse" || name == "*oncheckonmousedown")
      PlayFirstMotion("*OnCheckOffMouse", "*OnCheckOffMouse", "*OnCheck");
  }
}

auto TButtonLib::RecordFieldList() {
  return RecordFields(BindField(button_record::Checked, &TButtonLib::checked_),
                      BindField(button_record::Locked, &TButtonLib::locked_),
                      BindField(button_record::ClickMarker, &TButtonLib::clickMarker_));
}

bool TButtonLib::SaveToStream(TStream* Stream) {
  if (!Stream || !TMessageLib::SaveToStream(Stream)) return false;
  TFixedRecord record(kRecordSize);
  record.PutFields(*this, RecordFieldList());
  return record.WriteTo(*Stream);
}

void TButtonLib::LoadFromStream(TStream* Stream) {
  if (!Stream) return;
  TMessageLib::LoadFromStream(Stream);
  checked_ = locked_ = 0;
  clickMarker_ = 0;
  TFixedRecord record(kRecordSize);
  if (!record.ReadFrom(*Stream)) return;
  record.GetFields(*this, RecordFieldList());
}

}  // namespace kiv
