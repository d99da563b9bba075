// The thread's state record: its fields read and written one by one, and
// the thread's values gathered into it and put back.
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptState.h"
#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

namespace {

using S = TKivScriptState;

// The record's layout.
constexpr TRecordI32 kThreadTime{S::kThreadTimeOffset};
// Each constant places one field at its offset in the fixed-size record, using TKivScriptState's
// offset constants. Text fields also carry a width: kStoredTextField for the stored texts,
// kNameField for the rest.
constexpr TRecordU32 kLockBits{S::kLockBitsOffset};
constexpr TRecordU32 kCustomLockMask{S::kCustomLockMaskOffset};
constexpr TRecordU32 kCustomCheckMask{S::kCustomCheckMaskOffset};
constexpr TRecordU8 kMode{S::kModeOffset};
constexpr TRecordI32 kStatementsPerFrame{S::kStatementsPerFrameOffset};
// Four stored texts of equal width, laid out from kStoredTextsOffset.
constexpr TRecordArray<TRecordText> kStoredTexts{TRecordText{S::kStoredTextsOffset, S::kStoredTextField}, 4};
constexpr TRecordI32 kInputKindMask{S::kInputKindMaskOffset};
constexpr TRecordI32 kDrawPassMask{S::kDrawPassMaskOffset};
constexpr TRecordText kSaveLayout{S::kSaveLayoutOffset, S::kNameField};
constexpr TRecordText kLoadLayout{S::kLoadLayoutOffset, S::kNameField};
constexpr TRecordText kMenuLayout{S::kMenuLayoutOffset, S::kNameField};
constexpr TRecordText kLogLayout{S::kLogLayoutOffset, S::kNameField};
constexpr TRecordText kSceneReturnLabel{S::kSceneReturnLabelOffset, S::kNameField};
constexpr TRecordU8 kSceneReturnFlag{S::kSceneReturnFlagOffset};
constexpr TRecordU8 kCursorVisible{S::kCursorVisibleOffset};
constexpr TRecordI32 kCursorHideDelay{S::kCursorHideDelayOffset};
constexpr TRecordI32 kNavigationWeight1{S::kNavigationWeight1Offset};
constexpr TRecordI32 kNavigationWeight2{S::kNavigationWeight2Offset};
constexpr TRecordI32 kParentObjects{S::kParentObjectsOffset};
constexpr TRecordU8 kFrameEventFollows{S::kFrameEventFollowsOffset};
constexpr TRecordU8 kFlashStateFollows{S::kFlashStateFollowsOffset};
// Everything from kReservedOffset to kRecordSize is bound to no member.
constexpr TRecordZero kReserved{S::kReservedOffset, S::kRecordSize - S::kReservedOffset};
// The build fails unless RecordLayoutTiles accepts these fields over kRecordSize bytes. A new
// field must be listed here and the reserved span shortened to match.
static_assert(RecordLayoutTiles(
    S::kRecordSize,
    {kThreadTime,         kLockBits,          kCustomLockMask,    kCustomCheckMask,   kMode,
     kStatementsPerFrame, kStoredTexts,       kInputKindMask,     kDrawPassMask,      kSaveLayout,
     kLoadLayout,         kMenuLayout,        kLogLayout,         kSceneReturnLabel,  kSceneReturnFlag,
     kCursorVisible,      kCursorHideDelay,   kNavigationWeight1, kNavigationWeight2, kParentObjects,
     kFrameEventFollows,  kFlashStateFollows, kReserved}));

// The nine text fields whose content ReadFromStream tests with Fits before any value is taken.
constexpr TRecordText kTextFields[] = {kStoredTexts[0], kStoredTexts[1], kStoredTexts[2],
                                       kStoredTexts[3], kSaveLayout,     kLoadLayout,
                                       kMenuLayout,     kLogLayout,      kSceneReturnLabel};

// Each field with the member that holds its value.
constexpr auto kFields = RecordFields(
    BindField(kThreadTime, &S::ThreadTime), BindField(kLockBits, &S::LockBits),
    BindField(kCustomLockMask, &S::CustomLockMask), BindField(kCustomCheckMask, &S::CustomCheckMask),
    BindField(kMode, &S::Mode), BindField(kStatementsPerFrame, &S::StatementsPerFrame),
    BindField(kStoredTexts, &S::StoredTexts), BindField(kInputKindMask, &S::InputKindMask),
    BindField(kDrawPassMask, &S::DrawPassMask), BindField(kSaveLayout, &S::SaveLayoutName),
    BindField(kLoadLayout, &S::LoadLayoutName), BindField(kMenuLayout, &S::MenuLayoutName),
    BindField(kLogLayout, &S::LogLayoutName), BindField(kSceneReturnLabel, &S::SceneReturnLabel),
    BindField(kSceneReturnFlag, &S::SceneReturnFlag), BindField(kCursorVisible, &S::CursorVisible),
    BindField(kCursorHideDelay, &S::CursorHideDelay), BindField(kNavigationWeight1, &S::NavigationWeight1),
    BindField(kNavigationWeight2, &S::NavigationWeight2), BindField(kParentObjects, &S::ParentObjects),
    BindField(kFrameEventFollows, &S::FrameEventFollows),
    BindField(kFlashStateFollows, &S::FlashStateFollows));

}  // namespace

// Only the fields bound in kFields carry values from the state; the record is always kRecordSize
// bytes.
bool TKivScriptState::WriteToStream(TStream& stream) const {
  TFixedRecord record(kRecordSize);
  record.PutFields(*this, kFields);
  return record.WriteTo(stream);
}

// Returns false, before GetFields runs, if the record cannot be read or any text field fails Fits.
// Members are filled only once every check has passed.
bool TKivScriptState::ReadFromStream(TStream& stream) {
  TFixedRecord record(kRecordSize);
  if (!record.ReadFrom(stream)) return false;
  for (const TRecordText& field : kTextFields)
    if (!record.Fits(field)) return false;
  record.GetFields(*this, kFields);
  return true;
}

bool TKivScript::SaveStateRecord(TStream& stream) const {
  return state_.WriteToStream(stream);
}

bool TKivScript::LoadStateRecord(TStream& stream) {
  // The record reads into a copy, so that a refused record leaves the
  // thread as it was.
  TKivScriptState state;
  if (!state.ReadFromStream(stream)) return false;
  // Replaces the whole state at once, only after the record has read successfully.
  state_ = std::move(state);
  return true;
}

}  // namespace kiv
