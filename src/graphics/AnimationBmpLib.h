// The animation player behind every visual widget. So far it holds what a
// ".b" file gives it (motion data, image and sound lists, the form's
// version), evaluates a layer's keys at a clock, and keeps the opacity it
// gives message layers; clocks, key actions and drawing arrive with the
// player itself.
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
  // being parsed. Motion data is shared under the animation's name followed
  // by "_Data", so animations of one name loaded while an earlier one still
  // lives share the earlier one's data.
  bool DataFromCache() const { return dataFromCache_; }
  TABMPImage10& Images() { return *images_; }
  const TABMPImage10& Images() const { return *images_; }
  TABMPSound10& Sounds() { return *sounds_; }
  const TABMPSound10& Sounds() const { return *sounds_; }
  int32_t NestingDepth() const { return nestingDepth_; }

  // The index of the last key whose time is at or below Clock rounded half
  // away from zero to whole ms; -1 before the first key or without keys.
  static int32_t FindKeyAt(const TABMPLayer10& Layer, float Clock);
  // The state of Layer at Clock (ms) from its keys; all zero before the
  // first key, so that the layer is not drawn.
  static void EvaluateLayer(const TABMPLayer10& Layer, TABMPLayerState& State, float Clock);
  // For kinds that draw a part of an image: a source rectangle left all 0
  // becomes the whole of its image entry.
  void FillSourceRectangles(TABMPLayerState& State) const;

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
