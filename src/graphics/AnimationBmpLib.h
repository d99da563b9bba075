// The animation player behind every visual widget. So far it holds what a
// ".b" file gives it (motion data, image and sound lists, the form's
// version) and the opacity it gives message layers; clocks, key actions and
// drawing arrive with the player itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/AnimationBmpLib_Data.h"

namespace kiv {

// The opacity 0..255 of the message layers ("*message", "*mesalpha") of
// every animation: the player's `MessageAlpha` setting, handed over each
// time the settings are applied.
extern int32_t MessageLayerAlpha;

class TAnimationBMP : public TABMPBaseClass {
 public:
  // NestingDepth: 0 for a top animation, one more for each animation nested
  // in an image entry.
  explicit TAnimationBMP(int32_t NestingDepth = 0);
  ~TAnimationBMP() override;

  // Version 11, name "none", new empty motion data, image and sound lists of
  // one empty entry each.
  void Clear();
  // By the lower-cased extension of FileName: ".b" reads the animation file
  // (the forms "abmp12", "abmp11", "abmp10" and "ABMP7", tried in that order
  // from the stream's position). False for a missing stream and for a ".b"
  // stream no form accepts, the animation then cleared. Any other extension
  // answers false until one-image animations arrive with the player.
  bool LoadFromStream(TStream* Stream, const std::string& FileName);

  int32_t Version() const { return version_; }
  const std::shared_ptr<TABMPData10>& Data() const { return data_; }
  // Whether the motion data was taken from the motion-data cache instead of
  // being parsed (always false until that cache exists).
  bool DataFromCache() const { return dataFromCache_; }
  TABMPImage10& Images() { return *images_; }
  const TABMPImage10& Images() const { return *images_; }
  TABMPSound10& Sounds() { return *sounds_; }
  const TABMPSound10& Sounds() const { return *sounds_; }
  int32_t NestingDepth() const { return nestingDepth_; }

 private:
  bool ReadAbmp(TStream& Stream, const std::string& FileName, int32_t FormVersion);
  bool ReadAbmp7(TStream& Stream, const std::string& FileName);
  void ResetForFile(const std::string& FileName);

  int32_t nestingDepth_;
  int32_t version_ = 11;
  std::shared_ptr<TABMPData10> data_;
  bool dataFromCache_ = false;
  std::unique_ptr<TABMPImage10> images_;
  std::unique_ptr<TABMPSound10> sounds_;
};

}  // namespace kiv
