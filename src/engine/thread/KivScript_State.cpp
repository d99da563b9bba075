// The thread's state record: its fields read and written one by one, and
// the thread's values gathered into it and put back.
#include <string_view>

#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptState.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

constexpr size_t kReservedSize = TKivScriptState::kRecordSize - TKivScriptState::kReservedOffset;

// A length byte and the text, zero-padded to the field's size.
bool WriteText(TStream& stream, std::string_view text, size_t fieldSize) {
  size_t length = 0;
  while (length < text.size()) {
    const size_t next = length + SjisCharSize(text, length);
    if (next > fieldSize - 1) break;
    length = next;
  }
  std::string field(fieldSize, '\0');
  field[0] = static_cast<char>(length);
  text.copy(field.data() + 1, length);
  return stream.WriteBytes(field);
}

bool ReadText(TStream& stream, std::string& text, size_t fieldSize) {
  std::string field;
  if (!stream.ReadBytes(field, fieldSize)) return false;
  const size_t length = static_cast<unsigned char>(field[0]);
  if (length > fieldSize - 1) return false;
  text.assign(field, 1, length);
  return true;
}

}  // namespace

bool TKivScriptState::WriteToStream(TStream& stream) const {
  bool ok = stream.WriteI32(ThreadTime) && stream.WriteU32(LockBits) && stream.WriteU32(CustomLockMask) &&
            stream.WriteU32(CustomCheckMask) && stream.WriteU8(Mode) && stream.WriteI32(StatementsPerFrame);
  for (const std::string& text : StoredTexts) ok = ok && WriteText(stream, text, kStoredTextField);
  return ok && stream.WriteI32(InputKindMask) && stream.WriteI32(DrawPassMask) &&
         WriteText(stream, SaveLayoutName, kNameField) && WriteText(stream, LoadLayoutName, kNameField) &&
         WriteText(stream, MenuLayoutName, kNameField) && WriteText(stream, LogLayoutName, kNameField) &&
         WriteText(stream, SceneReturnLabel, kNameField) && stream.WriteU8(SceneReturnFlag) &&
         stream.WriteU8(CursorVisible) && stream.WriteI32(CursorHideDelay) &&
         stream.WriteI32(NavigationWeight1) && stream.WriteI32(NavigationWeight2) &&
         stream.WriteI32(ParentObjects) && stream.WriteU8(FrameEventFollows) &&
         stream.WriteU8(FlashStateFollows) && stream.WriteBytes(std::string(kReservedSize, '\0'));
}

bool TKivScriptState::ReadFromStream(TStream& stream) {
  TKivScriptState read;
  bool ok = stream.ReadI32(read.ThreadTime) && stream.ReadU32(read.LockBits) &&
            stream.ReadU32(read.CustomLockMask) && stream.ReadU32(read.CustomCheckMask) &&
            stream.ReadU8(read.Mode) && stream.ReadI32(read.StatementsPerFrame);
  for (std::string& text : read.StoredTexts) ok = ok && ReadText(stream, text, kStoredTextField);
  std::string reserved;
  ok = ok && stream.ReadI32(read.InputKindMask) && stream.ReadI32(read.DrawPassMask) &&
       ReadText(stream, read.SaveLayoutName, kNameField) &&
       ReadText(stream, read.LoadLayoutName, kNameField) &&
       ReadText(stream, read.MenuLayoutName, kNameField) &&
       ReadText(stream, read.LogLayoutName, kNameField) &&
       ReadText(stream, read.SceneReturnLabel, kNameField) && stream.ReadU8(read.SceneReturnFlag) &&
       stream.ReadU8(read.CursorVisible) && stream.ReadI32(read.CursorHideDelay) &&
       stream.ReadI32(read.NavigationWeight1) && stream.ReadI32(read.NavigationWeight2) &&
       stream.ReadI32(read.ParentObjects) && stream.ReadU8(read.FrameEventFollows) &&
       stream.ReadU8(read.FlashStateFollows) && stream.ReadBytes(reserved, kReservedSize);
  if (!ok) return false;
  *this = std::move(read);
  return true;
}

TKivScriptState TKivScript::StateRecord() const {
  TKivScriptState state;
  state.ThreadTime = ThreadTime;
  state.LockBits = LockBits;
  state.CustomLockMask = CustomLockMask;
  state.CustomCheckMask = CustomCheckMask;
  state.Mode = static_cast<uint8_t>(Mode);
  state.StatementsPerFrame = StatementsPerFrame;
  state.StoredTexts = StoredTexts;
  state.InputKindMask = InputKindMask;
  state.DrawPassMask = DrawPassMask;
  state.SaveLayoutName = SaveLayoutName;
  state.LoadLayoutName = LoadLayoutName;
  state.MenuLayoutName = MenuLayoutName;
  state.LogLayoutName = LogLayoutName;
  state.SceneReturnLabel = SceneReturnLabel;
  state.SceneReturnFlag = SceneReturnOn;
  state.CursorVisible = CursorVisible;
  state.CursorHideDelay = CursorHideDelay;
  state.NavigationWeight1 = NavigationWeight1;
  state.NavigationWeight2 = NavigationWeight2;
  state.ParentObjects = ParentObjects;
  state.FrameEventFollows = FrameEventFollows;
  state.FlashStateFollows = FlashStateFollows;
  return state;
}

void TKivScript::SetStateRecord(const TKivScriptState& state) {
  ThreadTime = state.ThreadTime;
  LockBits = state.LockBits;
  CustomLockMask = state.CustomLockMask;
  CustomCheckMask = state.CustomCheckMask;
  Mode = state.Mode;
  StatementsPerFrame = state.StatementsPerFrame;
  StoredTexts = state.StoredTexts;
  InputKindMask = state.InputKindMask;
  DrawPassMask = state.DrawPassMask;
  SaveLayoutName = state.SaveLayoutName;
  LoadLayoutName = state.LoadLayoutName;
  MenuLayoutName = state.MenuLayoutName;
  LogLayoutName = state.LogLayoutName;
  SceneReturnLabel = state.SceneReturnLabel;
  SceneReturnOn = state.SceneReturnFlag;
  CursorVisible = state.CursorVisible;
  CursorHideDelay = state.CursorHideDelay;
  NavigationWeight1 = state.NavigationWeight1;
  NavigationWeight2 = state.NavigationWeight2;
  ParentObjects = state.ParentObjects;
  FrameEventFollows = state.FrameEventFollows;
  FlashStateFollows = state.FlashStateFollows;
}

bool TKivScript::SaveStateRecord(TStream& stream) const {
  return StateRecord().WriteToStream(stream);
}

bool TKivScript::LoadStateRecord(TStream& stream) {
  TKivScriptState state;
  if (!state.ReadFromStream(stream)) return false;
  SetStateRecord(state);
  return true;
}

}  // namespace kiv
