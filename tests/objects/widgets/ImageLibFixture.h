// Shared by the image widget's tests: data files served from memory through
// the data-file hooks (as the engine serves its pseudo-files), test-side
// pictures and a small animation file with the widget's event motions.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/image/ARGB8888Lib.h"
#include "support/writers/AnimationFileWriter.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv::test {

// Files found under their names (letter case ignored) while the object lives.
class TMemoryGameFiles {
 public:
  TMemoryGameFiles() {
    DataFileExistsHook = [this](const std::string& Name) { return files_.count(Lower(Name)) != 0; };
    DataFileOpenHook = [this](const std::string& Name) -> std::unique_ptr<TMemoryStream> {
      const auto it = files_.find(Lower(Name));
      if (it == files_.end()) return nullptr;
      return std::make_unique<TMemoryStream>(it->second);
    };
  }
  ~TMemoryGameFiles() {
    DataFileExistsHook = nullptr;
    DataFileOpenHook = nullptr;
  }
  TMemoryGameFiles(const TMemoryGameFiles&) = delete;
  TMemoryGameFiles& operator=(const TMemoryGameFiles&) = delete;

  void Add(const std::string& Name, TBytes Bytes) { files_[Lower(Name)] = std::move(Bytes); }
  void Remove(const std::string& Name) { files_.erase(Lower(Name)); }

 private:
  static std::string Lower(std::string Name) {
    for (char& c : Name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Name;
  }
  std::map<std::string, TBytes> files_;
};

// A 32-bit BMP of Width x Height whose pixel (x, y) is Pixel(x, y) as
// 0xAARRGGBB.
inline TBytes Bmp32(int32_t Width, int32_t Height, std::function<uint32_t(int32_t, int32_t)> Pixel) {
  TBmpSpec spec;
  spec.Width = Width;
  spec.Height = Height;
  spec.Bits = 32;
  spec.Value = std::move(Pixel);
  return BmpBytes(spec);
}

// An opaque RGB PNG of a solid colour (0x00RRGGBB).
inline TBytes SolidPng(uint32_t Width, uint32_t Height, uint32_t Rgb) {
  TPngSpec spec;
  spec.Width = Width;
  spec.Height = Height;
  spec.ColorType = 2;
  spec.Sample = [Rgb](uint32_t, uint32_t, int C) { return (Rgb >> (16 - 8 * C)) & 0xFF; };
  return PngBytes(spec);
}

// The motions of the widget's events, each one layer showing picture 0
// (kind 2, alpha blend) for ever.
inline const std::vector<std::string>& EventMotionNames() {
  static const std::vector<std::string> names = {"normal",    "walk",    "*OnMouse", "*OnMouseDown",
                                                 "*OffMouse", "*Enable", "*Disable"};
  return names;
}

// An animation of Width x Height with the event motions and seven PNG
// pictures of the colours given (0x00RRGGBB), each Width x Height.
inline TBytes EventAnimation(int32_t Width, int32_t Height, const std::vector<uint32_t>& Colours) {
  TAnimationSpec spec;
  spec.Width = Width;
  spec.Height = Height;
  for (const std::string& name : EventMotionNames()) {
    TLayerSpec layer;
    TABMPKey first = Key(0, 2), last = Key(1000, 2);
    first.Blend = last.Blend = 1;
    last.Action = 1;  // loops on itself
    layer.Keys = {first, last};
    spec.Motions.push_back({name, {layer}});
  }
  for (size_t i = 0; i < Colours.size(); ++i)
    spec.Images.push_back(
        {10, "img" + std::to_string(i), "", 3, SolidPng(uint32_t(Width), uint32_t(Height), Colours[i])});
  return AnimationBytes(spec);
}

}  // namespace kiv::test
