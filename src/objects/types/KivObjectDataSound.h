// The sound-channel objects: "snd" addresses one streamed channel (music,
// voices), "dsnd" one static effect channel. The channel is the integer
// after the first "," of the object's name (ChannelOfName).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TDSound;
class TSSound;

// The channel a sound object's name addresses: the decimal integer of the
// name's second comma-separated item ("bgm,3" is 3); 0 when there is none
// or it is no integer.
int32_t ChannelOfName(std::string_view name);

class TKivObjectDataSound final : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otSound, "snd", 0};

  // The channels are the sound front's, not owned; nullptr when there are
  // none.
  TKivObjectDataSound(std::string name, TSSound* streams)
      : TKivObjectDataCustom(std::move(name), kType), Streams(streams) {}
  // On the streamed channels of the services' sound front.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services);
  // "file(name)state(n)vol(n)type(n)" of the object's channel.
  std::string GetStateText() override;
  // The channel plays on the sound thread; scripts learn of it only by
  // asking or through the thread's sound waits.
  bool AtRest() override { return true; }
  TSSound* const Streams;
};

class TKivObjectDataDirectSound final : public TKivObjectDataCustom {
 public:
  static constexpr TKivObjectTypeInfo kType{otDirectSound, "dsnd", 0};

  TKivObjectDataDirectSound(std::string name, TDSound* statics)
      : TKivObjectDataCustom(std::move(name), kType), Statics(statics) {}
  // On the static channels of the services' sound front.
  static std::unique_ptr<TKivObjectDataCustom> Make(std::string name, const TKivObjectServices& services);
  // "file(name)state(n)vol(n)type(n)" of the object's channel.
  std::string GetStateText() override;
  // The channel plays on the sound thread; scripts learn of it only by
  // asking or through the thread's sound waits.
  bool AtRest() override { return true; }
  TDSound* const Statics;
};

}  // namespace kiv
