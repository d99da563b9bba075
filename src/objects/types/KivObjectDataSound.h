// The sound-channel objects: "snd" addresses one streamed channel (music,
// voices), "dsnd" one static effect channel. The channel is the integer
// after the first "," of the object's name (the thread's ObjectChannel);
// the commands arrive with the sound commands.
#pragma once
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TDSound;
class TSSound;

class TKivObjectDataSound final : public TKivObjectDataCustom {
 public:
  // The channels are the sound front's, not owned; nullptr when there are
  // none.
  TKivObjectDataSound(std::string name, TSSound* streams)
      : TKivObjectDataCustom(std::move(name), otSound, 0), Streams(streams) {}
  TSSound* const Streams;
};

class TKivObjectDataDirectSound final : public TKivObjectDataCustom {
 public:
  TKivObjectDataDirectSound(std::string name, TDSound* statics)
      : TKivObjectDataCustom(std::move(name), otDirectSound, 0), Statics(statics) {}
  TDSound* const Statics;
};

}  // namespace kiv
