// The upgrade steps of older ".b" data and the "*rep" replacement layers.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/uMisc_Sjis.h"
#include "graphics/animation/AnimationBmpLib_Format.h"

namespace kiv::abmp_format {

namespace {

// Runs Body once on every layer of every motion, in motion order and then layer order, so each
// upgrade below can work one layer at a time.
template <typename Fn>
void ForEachLayer(TABMPData10& Data, Fn&& Body) {
  for (auto& motion : Data.Motions)
    for (auto& layer : motion->Layers) Body(*layer);
}

// Clamps to the int16_t range, so a difference of two 16-bit fields that overflows sticks at the
// end of the range: 32767 - (-10) = 32777 becomes 32767.
int16_t Saturate16(int32_t V) {
  return static_cast<int16_t>(V < -32768 ? -32768 : V > 32767 ? 32767 : V);
}

// x, y, right, bottom becomes x, y, width, height.
void ConvertRect(int16_t* R) {
  // For example, 10, 20, 50, 80 becomes 10, 20, 40, 60.
  R[2] = Saturate16(R[2] - R[0]);
  R[3] = Saturate16(R[3] - R[1]);
}

// Turns the key's right and bottom, stored in Width and Height, into a width and height measured
// from X and Y.
void ConvertDestination(TABMPKey& K) {
  K.Width = Saturate16(K.Width - K.X);
  K.Height = Saturate16(K.Height - K.Y);
}

bool OneOf(uint8_t Kind, std::initializer_list<uint8_t> Kinds) {
  for (uint8_t k : Kinds)
    if (Kind == k) return true;
  return false;
}

// The cast truncates, so odd sizes lose the half pixel toward zero: 7 gives 3 and -7 gives -3.
int32_t HalfTowardZero(double V) {
  return static_cast<int32_t>(V / 2);
}

}  // namespace

void RectangleUpgrade(TABMPData10& Data) {
  ForEachLayer(Data, [](TABMPLayer10& Layer) {
    for (size_t k = 0; k < Layer.Keys.size(); ++k) {
      TABMPKey& key = Layer.Keys[k];
      const TABMPKey* previous = k > 0 ? &Layer.Keys[k - 1] : nullptr;
      // Every key gets 100 for both curves, whatever value was read.
      key.SourceCurve = 100;
      key.GeometryCurve = 100;
      const bool sourceBefore = previous && previous->SourceMode != 0;
      const bool geometryBefore = previous && previous->GeometryMode != 0;
      const uint8_t kindBefore = previous ? previous->Kind : 0;
      // Which fields get converted depends on the key's kind. A kind 0 key depends instead on the
      // kind and interpolation modes of the key before it.
      switch (key.Kind) {
        case 0:
          // A kind 0 key at the start of a layer has no previous key, so it is left as read.
          if (!previous) break;
          if (kindBefore == 4 && sourceBefore) ConvertRect(key.Source1);
          // A kind 4 previous key changes only the source rectangle. These kinds also change the
          // destination, each only when its interpolation mode is nonzero.
          if (OneOf(kindBefore, {1, 2, 3, 6, 8})) {
            if (sourceBefore) ConvertRect(key.Source1);
            if (geometryBefore) ConvertDestination(key);
          }
          break;
        case 1:
        case 3:
        case 6:
        case 8:
          ConvertRect(key.Source1);
          ConvertDestination(key);
          break;
        case 2:
          ConvertRect(key.Source1);
          if (previous && OneOf(kindBefore, {1, 3, 6, 8}) && geometryBefore) ConvertDestination(key);
          break;
        case 4:
          ConvertRect(key.Source1);
          // Kind 4 keys are given anchor 4; AnchorUpgrade later reads this field to pick the
          // centring direction.
          key.QuadAnchor = 4;
          break;
        default:
          break;
      }
      // Converting can give a negative size when right was below left, so any negative size is
      // clamped to 0.
      for (int16_t* size : {&key.Source1[2], &key.Source1[3], &key.Width, &key.Height})
        if (*size < 0) *size = 0;
    }
  });
}

void BlendUpgrade(TABMPData10& Data) {
  ForEachLayer(Data, [](TABMPLayer10& Layer) {
    // The uint8_t cast wraps, so 255 becomes 0.
    for (auto& key : Layer.Keys) key.Blend = static_cast<uint8_t>(key.Blend + 1);
  });
}

void AnchorUpgrade(TABMPData10& Data, const TABMPImage10& Images) {
  // Centring with a reference key: its image 1's size, scaled by the
  // reference key's percentages when it gives them (0, 0 stands for 100 %).
  auto centre = [&Images](TABMPKey& Key, const TABMPKey& Reference) {
    double width = 0, height = 0;
    if (Reference.Image1 < Images.Count()) {
      const auto& entry = *Images.Entries[Reference.Image1];
      width = entry.Width();
      height = entry.Height();
    }
    // Only an all-zero pair leaves the image size unscaled. With an image 40 by 30 and percentages
    // 50, 0, the result is 20 by 0.
    if (Reference.Width != 0 || Reference.Height != 0) {
      width = std::round(width * Reference.Width / 100.0);
      height = std::round(height * Reference.Height / 100.0);
    }
    // The anchor is a 3 by 3 grid index. For anchor 0 (column 0, row 0) with size 40 by 30, X
    // grows by 20 and Y by 15. Anchor 4 leaves both unchanged.
    const int column = Reference.QuadAnchor % 3, row = Reference.QuadAnchor / 3;
    if (column == 0) Key.X = Saturate16(Key.X + HalfTowardZero(width));
    if (column == 2) Key.X = Saturate16(Key.X - HalfTowardZero(width));
    if (row == 0) Key.Y = Saturate16(Key.Y + HalfTowardZero(height));
    if (row == 2) Key.Y = Saturate16(Key.Y - HalfTowardZero(height));
    Key.QuadAnchor = 4;
  };
  ForEachLayer(Data, [&](TABMPLayer10& Layer) {
    // Walks backward so that each previous key is still unchanged, with its original anchor, when
    // a later key reads it as a reference.
    for (size_t k = Layer.Keys.size(); k-- > 0;) {
      TABMPKey& key = Layer.Keys[k];
      const TABMPKey* previous = k > 0 ? &Layer.Keys[k - 1] : nullptr;
      if (key.Kind == 4) {
        const bool usePrevious =
            previous && previous->Kind == 4 && previous->GeometryMode != 0 && previous->Image1 != key.Image1;
        // Copied so the reference stays separate from Key even when it is the same key.
        const TABMPKey reference = usePrevious ? *previous : key;
        centre(key, reference);
      } else if (key.Kind == 0 && previous && previous->Kind == 4 && previous->GeometryMode != 0) {
        centre(key, *previous);
      }
    }
  });
}

void ScaleUpgrade(TABMPData10& Data) {
  ForEachLayer(Data, [](TABMPLayer10& Layer) {
    for (size_t k = 0; k < Layer.Keys.size(); ++k) {
      TABMPKey& key = Layer.Keys[k];
      const TABMPKey* previous = k > 0 ? &Layer.Keys[k - 1] : nullptr;
      const bool scaled = key.Kind == 4 || key.Kind == 7 ||
                          ((key.Kind == 0 || key.Kind == 2) && previous &&
                           (previous->Kind == 4 || previous->Kind == 7) && previous->GeometryMode != 0);
      // An all-zero size becomes 100 by 100, the same as the all-zero case that AnchorUpgrade
      // treats as 100 %.
      if (scaled && key.Width == 0 && key.Height == 0) key.Width = key.Height = 100;
    }
  });
}

namespace {

// A decimal index (digits only), else -1.
int64_t DecimalIndex(const std::string& Text) {
  // At most nine digits, so the value stays below 1,000,000,000 and cannot overflow.
  if (Text.empty() || Text.size() > 9) return -1;
  int64_t value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string> SplitAtComma(const std::string& Text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = Text.find(',', start);
    // Empty pieces are kept: "a,,b" gives "a", "", "b", and "a," gives "a", "".
    parts.push_back(Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

void ResolveReplacementLayers(TABMPData10& Data) {
  // One pass in file order: a layer copies its target as it stands at that
  // moment, so references never recurse and a layer naming itself stays as
  // read.
  for (auto& motion : Data.Motions)
    for (auto& layer : motion->Layers) {
      const std::string& name = layer->LayerName;
      if (name.empty() || name[0] != '*') continue;
      const std::string lower = SjisLowerCase(name);
      const int32_t at = SjisPos("*rep", lower);
      // Position 0 is taken to mean that "*rep" was not found in the lowered name.
      if (at == 0) continue;
      const std::string text = SjisCopy(name, at, 255);
      const std::vector<std::string> parts = SplitAtComma(text);
      // For "*rep,3,Arm" the parts are "*rep", "3" and "Arm": the tag, the motion and the layer.
      if (parts.size() < 3) continue;
      TABMPMotion10* target = nullptr;
      // Digits select by index, and an index out of range leaves no target. Other text is matched
      // against the motion names, and the first match wins.
      const int64_t motionIndex = DecimalIndex(parts[1]);
      if (motionIndex >= 0) {
        if (motionIndex < Data.MotionCount()) target = Data.Motions[motionIndex].get();
      } else {
        for (auto& candidate : Data.Motions)
          if (SjisSameText(candidate->MotionName, parts[1])) {
            target = candidate.get();
            break;
          }
      }
      if (!target) continue;
      TABMPLayer10* source = nullptr;
      const int64_t layerIndex = DecimalIndex(parts[2]);
      if (layerIndex >= 0) {
        if (layerIndex < target->LayerCount()) source = target->Layers[layerIndex].get();
      } else {
        for (auto& candidate : target->Layers)
          if (SjisSameText(candidate->LayerName, parts[2])) {
            source = candidate.get();
            break;
          }
      }
      // Nothing is copied when the layer is not found or names itself.
      if (!source || source == layer.get()) continue;
      const std::string ownName = layer->LayerName;
      layer->Assign(*source);
      // Restored after Assign, so the layer keeps its own "*rep" name.
      layer->LayerName = ownName;
    }
}

}  // namespace kiv::abmp_format
