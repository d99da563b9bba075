// The object types as their classes give them to the type registry.
//
// Each script object class (objects/types/, a file per class) names its
// type in a constant `kType`: the type code that selects its command chain,
// its type word and the layer the manager filters on. The registry (one row
// per type, engine/commands/KivCommandSets.cpp) takes the code and the word
// from there, makes objects through the class's factory (MakeObject, in
// KivObjectFactory.h) and adds the type's chain of command tables.
#pragma once
#include <cstdint>

namespace kiv {

class TInput;
class TKivLogData;
class TSound;

// Object type codes.
enum TKivObjectType : uint8_t {
  otNone = 0,
  otSystem = 1,
  otGameData = 2,
  otSystemData = 3,
  otSound = 4,
  otDirectSound = 5,
  otImage = 6,
  otMessage = 7,
  otButton = 8,
  otScrollBar = 9,
  otEffect = 10,
  otSysCursor = 11,
  otCursor = 12,
  otLog = 13,
  otCamera = 14,
  otReplace = 15,
  otPath = 16,
  otDirectShow = 17,
  otFlash = 18,
  otSysImage = 19,
  otSysButton = 20,
  otFile = 21,
  otTcp = 22,
  otDialog = 23,
  otSkipLog = 24,
  otFileLog = 25,
  otMath = 27,
  otStringList = 28,
  otConfig = 29,
  otMisc = 30,
  otInput = 31,
  otSystemKey = 32,
  otClipboard = 33,
  otDialogs = 34,
  otPlugin = 35,
  otRegistry = 36,
  otExtend = 37,
};

struct TKivObjectTypeInfo {
  uint8_t Code;
  // The type word scripts create the type with, lower-cased; "none" for a
  // type that scripts do not create by a word of its own.
  const char* Tag;
  uint8_t Layer;
};

// The type of an object that has none (code 0).
inline constexpr TKivObjectTypeInfo kNoObjectType{otNone, "none", 0};

// The engine's services an object may take when it is made (not owned;
// each may be nullptr).
struct TKivObjectServices {
  TSound* Sound = nullptr;
  TInput* Input = nullptr;
  TKivLogData* LogData = nullptr;
};

}  // namespace kiv
