// The part of a script thread's state that every saved game holds raw: a
// fixed record of 1199 bytes, integers little-endian, each text a length
// byte and its bytes in a field of fixed size. The start values below are
// the thread's values after a reset.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

class TStream;

struct TKivScriptState {
  static constexpr size_t kRecordSize = 1199;
  // A stored text: a length byte and up to 63 bytes.
  static constexpr size_t kStoredTextField = 64;
  // A layout name or the scene-return label: a length byte and up to 127.
  static constexpr size_t kNameField = 128;

  // Byte offsets of the fields in the record.
  static constexpr size_t kThreadTimeOffset = 0;
  static constexpr size_t kLockBitsOffset = 4;
  static constexpr size_t kCustomLockMaskOffset = 8;
  static constexpr size_t kCustomCheckMaskOffset = 12;
  static constexpr size_t kModeOffset = 16;  // u8
  static constexpr size_t kStatementsPerFrameOffset = 17;
  static constexpr size_t kStoredTextsOffset = 21;  // four fields
  static constexpr size_t kInputKindMaskOffset = 277;
  static constexpr size_t kDrawPassMaskOffset = 281;
  static constexpr size_t kSaveLayoutOffset = 285;
  static constexpr size_t kLoadLayoutOffset = 413;
  static constexpr size_t kMenuLayoutOffset = 541;
  static constexpr size_t kLogLayoutOffset = 669;
  static constexpr size_t kSceneReturnLabelOffset = 797;
  static constexpr size_t kSceneReturnFlagOffset = 925;  // u8
  static constexpr size_t kCursorVisibleOffset = 926;    // u8
  static constexpr size_t kCursorHideDelayOffset = 927;
  static constexpr size_t kNavigationWeight1Offset = 931;
  static constexpr size_t kNavigationWeight2Offset = 935;
  static constexpr size_t kParentObjectsOffset = 939;
  static constexpr size_t kFrameEventFollowsOffset = 943;  // u8
  static constexpr size_t kFlashStateFollowsOffset = 944;  // u8
  static constexpr size_t kReservedOffset = 945;           // zero to the end

  int32_t ThreadTime = 0;
  uint32_t LockBits = 0x0FFFFFFF;
  uint32_t CustomLockMask = 0x0FFFFFFF;
  uint32_t CustomCheckMask = 0;
  uint8_t Mode = 0;
  int32_t StatementsPerFrame = 10000;
  std::array<std::string, 4> StoredTexts;
  int32_t InputKindMask = 0x0FFFFFFF;
  int32_t DrawPassMask = 0x0FFFFFFF;
  std::string SaveLayoutName;
  std::string LoadLayoutName;
  std::string MenuLayoutName;
  std::string LogLayoutName;
  std::string SceneReturnLabel;
  uint8_t SceneReturnFlag = 0;
  uint8_t CursorVisible = 1;
  int32_t CursorHideDelay = 10000;
  int32_t NavigationWeight1 = 0;
  int32_t NavigationWeight2 = 0;
  int32_t ParentObjects = 0;
  uint8_t FrameEventFollows = 0;
  uint8_t FlashStateFollows = 0;

  // A text longer than its field is cut to the last whole character that
  // fits.
  bool WriteToStream(TStream& stream) const;
  // False, leaving the record as it was, when the stream ends early or a
  // length byte is larger than its field holds.
  bool ReadFromStream(TStream& stream);
};

}  // namespace kiv
