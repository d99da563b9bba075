/*
 * Builds animation files in two layouts. The newer one has a version tag, a data tag, a packed
 * body of motions, layers and keys, then unpacked image and sound records. The older one uses
 * fixed 32-byte names and exactly 32 key slots per layer. Both hand their body to PackBody, which
 * either runs the byte-pair compressor or writes all-literal blocks, and both prefix the packed
 * body with its size.
 */
#include "kivanim/AnimationFileWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Stream.h"

namespace kiv::animation_writer {

namespace {

void PutU32(TBytes& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

void PutU16(TBytes& Out, uint16_t V) {
  Out.push_back(static_cast<uint8_t>(V));
  Out.push_back(static_cast<uint8_t>(V >> 8));
}

// A tag fills a fixed zero-padded field, 16 bytes unless Size says otherwise, and is cut if
// longer.
void PutTag(TBytes& Out, const std::string& Tag, size_t Size = 16) {
  TBytes field(Size, 0);
  std::memcpy(field.data(), Tag.data(), std::min(Tag.size(), Size));
  Out.insert(Out.end(), field.begin(), field.end());
}

// Stores a u16 length then the raw bytes, with no terminator; lengths over 65535 wrap.
void PutWordString(TBytes& Out, const std::string& Text) {
  PutU16(Out, static_cast<uint16_t>(Text.size()));
  Out.insert(Out.end(), Text.begin(), Text.end());
}

// Overwrites bytes already present, little-endian; the buffer must already reach At + 2.
void PutI16At(TBytes& Out, size_t At, int16_t V) {
  Out[At] = static_cast<uint8_t>(V);
  Out[At + 1] = static_cast<uint8_t>(static_cast<uint16_t>(V) >> 8);
}

void PutU32At(TBytes& Out, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

void Append(TBytes& Out, const TBytes& More) {
  Out.insert(Out.end(), More.begin(), More.end());
}

}  // namespace

TABMPKey Key(int32_t Time, uint8_t Kind) {
  TABMPKey key;
  key.Time = Time;
  key.Kind = Kind;
  return key;
}

TBytes KeyBytes(const TABMPKey& K, bool Old) {
  // Keys take 92 bytes. Multi-byte fields are little-endian at fixed offsets, and the single bytes
  // from Opacity through ImageCurve fill offsets 44 to 63.
  TBytes b(92, 0);
  PutU32At(b, 0, static_cast<uint32_t>(K.Time));
  b[4] = K.Kind;
  b[5] = K.Blend;
  b[6] = K.Image1;
  b[7] = K.Image2;
  for (int i = 0; i < 4; ++i) PutI16At(b, 8 + 2 * i, K.Source1[i]);
  PutU32At(b, 16, static_cast<uint32_t>(K.FrameTime));
  PutU32At(b, 20, static_cast<uint32_t>(K.Value2));
  PutI16At(b, 24, K.X);
  PutI16At(b, 26, K.Y);
  PutI16At(b, 28, K.Width);
  PutI16At(b, 30, K.Height);
  PutI16At(b, 32, K.Depth);
  PutI16At(b, 34, K.Angle);
  PutU32At(b, 36, K.AddColor);
  PutU32At(b, 40, K.MulColor);
  const uint8_t bytes44[] = {K.Opacity,       K.SourceMode,   K.SourceCurve,  K.SourceAnchor, K.GeometryMode,
                             K.GeometryCurve, K.QuadAnchor,   K.ColorMode,    K.Action,       K.Arguments[0],
                             K.Arguments[1],  K.Arguments[2], K.Arguments[3], K.Mix,          K.RuleParameter,
                             K.ColorCurve,    K.FrameMode,    K.FrameCurve,   K.ImageMode,    K.ImageCurve};
  std::memcpy(&b[44], bytes44, sizeof bytes44);
  for (int i = 0; i < 4; ++i) PutI16At(b, 64 + 2 * i, K.Source2[i]);
  std::memcpy(&b[72], K.Reserved, 20);
  // The old key keeps only the first 57 bytes, which ends with Arguments[3] at 56; Mix and every
  // later field is dropped.
  if (Old) b.resize(57);
  return b;
}

TBytes PackBody(const TBytes& Body, TPacking Packing) {
  if (Packing == TPacking::Compressed) {
    // The compressed form is whatever BytePairCompressStream produces from the body; no size
    // header is added here.
    auto packed = BytePairCompressStream(std::make_unique<TMemoryStream>(Body.data(), Body.size()));
    return packed->Bytes();
  }
  const bool old = Packing == TPacking::OldLiteral;
  TBytes out;
  if (!old) {
    PutU32(out, 0xFF435031u);
    PutU32(out, 1);
  }
  // Literal packing writes a magic and a version unless OldLiteral is chosen, and then the body's
  // total size.
  PutU32(out, static_cast<uint32_t>(Body.size()));
  // Blocks of at most 8192 bytes, each with the all-literal pair table: a
  // run of 127 literals, the entry for code 127, 127 literals, code 255.
  for (size_t at = 0; at < Body.size(); at += 8192) {
    // For example, a 10000-byte body becomes blocks of 8192 and 1808 bytes. The old form gives
    // each block a u32 length, the new form a u16 length.
    const size_t length = std::min<size_t>(8192, Body.size() - at);
    const uint8_t table[] = {254, 127, 254, 255};
    out.insert(out.end(), table, table + 4);
    if (old)
      PutU32(out, static_cast<uint32_t>(length));
    else
      PutU16(out, static_cast<uint16_t>(length));
    out.insert(out.end(), Body.begin() + at, Body.begin() + at + length);
  }
  return out;
}

TBytes LayerRecordBytes(const TLayerSpec& Layer) {
  TBytes out;
  PutTag(out, "ablayer" + std::to_string(Layer.Version));
  PutWordString(out, Layer.Name);
  // Key counts take one byte, so more than 255 keys wrap. The group mode byte exists only from
  // version 11.
  out.push_back(static_cast<uint8_t>(Layer.Keys.size()));
  if (Layer.Version >= 11) out.push_back(Layer.GroupMode);
  // Layers below version 14 write keys in the 57-byte old form.
  for (const auto& key : Layer.Keys) Append(out, KeyBytes(key, Layer.Version < 14));
  return out;
}

namespace {

TBytes EmbedRecord(const TEmbedSpec& Spec, const char* Tag) {
  TBytes out;
  PutTag(out, std::string(Tag) + std::to_string(Spec.Version));
  PutWordString(out, Spec.Name);
  // Only version 11 exactly carries the key string.
  if (Spec.Version == 11) PutWordString(out, Spec.Key);
  out.push_back(Spec.Type);
  PutU32(out, static_cast<uint32_t>(Spec.Data.size()));
  Append(out, Spec.Data);
  return out;
}

}  // namespace

TBytes AnimationBytes(const TAnimationSpec& Spec) {
  TBytes body;
  PutWordString(body, Spec.DataName);
  PutU32(body, static_cast<uint32_t>(Spec.Width));
  PutU32(body, static_cast<uint32_t>(Spec.Height));
  // Length and Text appear from data version 11, LoopStart from 12, always in this order.
  if (Spec.DataVersion >= 11) PutU32(body, static_cast<uint32_t>(Spec.Length));
  if (Spec.DataVersion >= 12) PutU32(body, static_cast<uint32_t>(Spec.LoopStart));
  if (Spec.DataVersion >= 11) PutWordString(body, Spec.Text);
  body.push_back(static_cast<uint8_t>(Spec.Motions.size()));
  for (const auto& motion : Spec.Motions) {
    PutTag(body, "abmotion10");
    PutWordString(body, motion.Name);
    body.push_back(static_cast<uint8_t>(motion.Layers.size()));
    for (const auto& layer : motion.Layers) Append(body, LayerRecordBytes(layer));
  }
  TBytes out;
  PutTag(out, "abmp" + std::to_string(Spec.Version));
  PutTag(out, "abdata" + std::to_string(Spec.DataVersion));
  // Only the body is packed; image and sound records follow it unpacked, each list led by a
  // one-byte count.
  const TBytes packed = PackBody(body, Spec.Packing);
  PutU32(out, static_cast<uint32_t>(packed.size()));
  Append(out, packed);
  PutTag(out, "abimage10");
  out.push_back(static_cast<uint8_t>(Spec.Images.size()));
  for (const auto& image : Spec.Images) Append(out, EmbedRecord(image, "abimgdat"));
  PutTag(out, "absound10");
  out.push_back(static_cast<uint8_t>(Spec.Sounds.size()));
  for (const auto& sound : Spec.Sounds) Append(out, EmbedRecord(sound, "absnddat"));
  return out;
}

TBytes OldAnimationBytes(const TOldAnimationSpec& Spec) {
  TBytes body;
  for (const auto& motion : Spec.Motions) {
    PutTag(body, motion.Name, 32);
    // LayerCount can claim a number of layers different from those actually written.
    PutU32(body, motion.LayerCount >= 0 ? static_cast<uint32_t>(motion.LayerCount)
                                        : static_cast<uint32_t>(motion.Layers.size()));
    for (const auto& layer : motion.Layers) {
      PutTag(body, layer.Name, 32);
      for (size_t k = 0; k < 32; ++k) {
        TOldKeySpec key;
        // Every layer gets exactly 32 key slots; slots beyond the given keys are
        // default-constructed, and keys past 32 are dropped.
        if (k < layer.Keys.size()) key = layer.Keys[k];
        PutU32(body, static_cast<uint32_t>(key.Time));
        for (int16_t v : key.Source) PutU16(body, static_cast<uint16_t>(v));
        for (int16_t v : key.Destination) PutU16(body, static_cast<uint16_t>(v));
        PutU16(body, static_cast<uint16_t>(key.Depth));
        PutU32(body, key.Color);
        const uint8_t tail[] = {key.Mode,      key.SourceMode, key.GeometryMode,
                                key.ColorMode, key.Action,     key.Argument};
        body.insert(body.end(), tail, tail + 6);
      }
    }
  }
  TBytes out;
  PutTag(out, "ABMP7", 8);
  // The motion count byte always follows Motions, even when a LayerCount override is in use.
  out.push_back(static_cast<uint8_t>(Spec.Motions.size()));
  out.push_back(0);
  out.push_back(Spec.ImageType);
  out.push_back(static_cast<uint8_t>(Spec.Sounds.size()));
  const TBytes packed = PackBody(body, Spec.Packing);
  PutU32(out, static_cast<uint32_t>(packed.size()));
  Append(out, packed);
  PutU32(out, static_cast<uint32_t>(Spec.Image.size()));
  Append(out, Spec.Image);
  // Each sound is a 32-byte name, a u32 size and its data.
  for (const auto& [name, data] : Spec.Sounds) {
    PutTag(out, name, 32);
    PutU32(out, static_cast<uint32_t>(data.size()));
    Append(out, data);
  }
  return out;
}

}  // namespace kiv::animation_writer
