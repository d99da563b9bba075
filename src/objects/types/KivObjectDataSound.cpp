#include "objects/types/KivObjectDataSound.h"

#include "sound/uSoundLib.h"

namespace kiv {

std::unique_ptr<TKivObjectDataCustom> TKivObjectDataSound::Make(std::string name,
                                                                const TKivObjectServices& services) {
  return std::make_unique<TKivObjectDataSound>(std::move(name),
                                               services.Sound ? services.Sound->Streams() : nullptr);
}

std::unique_ptr<TKivObjectDataCustom> TKivObjectDataDirectSound::Make(std::string name,
                                                                      const TKivObjectServices& services) {
  return std::make_unique<TKivObjectDataDirectSound>(std::move(name),
                                                     services.Sound ? services.Sound->Statics() : nullptr);
}

}  // namespace kiv
