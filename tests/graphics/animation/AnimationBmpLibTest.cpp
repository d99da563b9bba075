/*
 * Checks loading of animation files into TAnimationBMP: the key record's byte layout and how short
 * keys are widened, the three tagged forms with their data versions, layer versions and packings,
 * the upgrade steps applied to older layer versions, replacement layers, embedded images, sounds
 * and nested animations, the oldest form, and refusal of damaged or cut input. Writer helpers
 * build the bytes from spec structures; each test loads them from a memory stream and compares
 * fields. Load clears the shared motion cache first and hands the animation back even after a
 * failed load, so tests can see the state it kept.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/image/ARGB8888Lib.h"
#include "sound/support/WaveWriter.h"
#include "sound/uWaveDataManager.h"
#include "support/writers/AnimationFileWriter.h"
#include "support/writers/MotionMovieWriter.h"

namespace kiv {
namespace {

using test::TAnimationSpec;
using test::TBytes;
using test::TLayerSpec;
using test::TPacking;

// Loads Bytes as "<Name>.b"; the animation is answered even when the load
// fails, so that tests can look at what it was left with.
std::unique_ptr<TAnimationBMP> Load(const TBytes& Bytes, bool* Ok = nullptr,
                                    const std::string& Name = "anim.b") {
  // Motion data is cached under the animation's name, and these tests load
  // different files under one name: each load starts from an empty cache
  // (data still held by an earlier animation lives on outside it).
  MotionDataManager->Clear();
  auto animation = std::make_unique<TAnimationBMP>();
  TMemoryStream stream(Bytes.data(), Bytes.size());
  // The name's extension is checked: "anim.b" and "a.B" load while "anim.png" is refused, and
  // Name() answers "anim" without it.
  const bool ok = animation->LoadFromStream(&stream, Name);
  if (Ok) *Ok = ok;
  return animation;
}

// A failed load is recorded as a test failure, but the animation is still returned so the test can
// go on.
std::unique_ptr<TAnimationBMP> LoadOk(const TBytes& Bytes) {
  bool ok = false;
  auto animation = Load(Bytes, &ok);
  EXPECT_TRUE(ok);
  return animation;
}

// Compares the encoded kSize bytes, so every field must match, reserved bytes included.
void ExpectSameKey(const TABMPKey& Got, const TABMPKey& Want) {
  EXPECT_EQ(std::memcmp(test::KeyBytes(Got).data(), test::KeyBytes(Want).data(), TABMPKey::kSize), 0)
      << "time " << Want.Time;
}

TEST(AnimationKeyTest, FieldsAtTheirOffsets) {
  uint8_t bytes[TABMPKey::kSize];
  // Byte i holds i + 1, so each field's value shows its offset: Time is bytes 0 to 3, read
  // little-endian as 0x04030201.
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  TABMPKey key;
  key.Decode(bytes);
  EXPECT_EQ(key.Time, 0x04030201);
  EXPECT_EQ(key.Kind, 5);
  EXPECT_EQ(key.Blend, 6);
  EXPECT_EQ(key.Image1, 7);
  EXPECT_EQ(key.Image2, 8);
  EXPECT_EQ(key.Source1[0], 0x0A09);
  EXPECT_EQ(key.Source1[3], 0x100F);
  EXPECT_EQ(key.FrameTime, 0x14131211);
  EXPECT_EQ(key.Value2, 0x18171615);
  EXPECT_EQ(key.X, 0x1A19);
  EXPECT_EQ(key.Y, 0x1C1B);
  EXPECT_EQ(key.Width, 0x1E1D);
  EXPECT_EQ(key.Height, 0x201F);
  EXPECT_EQ(key.Depth, 0x2221);
  EXPECT_EQ(key.Angle, 0x2423);
  EXPECT_EQ(key.AddColor, 0x28272625u);
  EXPECT_EQ(key.MulColor, 0x2C2B2A29u);
  const uint8_t bytes44[] = {key.Opacity,      key.SourceMode,    key.SourceCurve,   key.SourceAnchor,
                             key.GeometryMode, key.GeometryCurve, key.QuadAnchor,    key.ColorMode,
                             key.Action,       key.Arguments[0],  key.Arguments[1],  key.Arguments[2],
                             key.Arguments[3], key.Mix,           key.RuleParameter, key.ColorCurve,
                             key.FrameMode,    key.FrameCurve,    key.ImageMode,     key.ImageCurve};
  // The one-byte fields run from offset 44, where the byte holds 45, to offset 63.
  for (size_t i = 0; i < sizeof bytes44; ++i) EXPECT_EQ(bytes44[i], 45 + i) << "offset " << 44 + i;
  EXPECT_EQ(key.Source2[0], 0x4241);
  EXPECT_EQ(key.Source2[3], 0x4847);
  EXPECT_EQ(key.Reserved[0], 73);
  EXPECT_EQ(key.Reserved[19], 92);
}

// A full key of 0x77 bytes is decoded first, then DecodeOld reads the shorter record over it.
// Fields inside the old record take 0x11, up to Arguments[3]; fields past it get fixed defaults
// (Mix 255, curves 100, FrameMode 1, the rest 0) and keep none of the 0x77 bytes.
TEST(AnimationKeyTest, OldKeysAreWidenedWithNewDefaults) {
  uint8_t bytes[TABMPKey::kOldSize];
  std::memset(bytes, 0x11, sizeof bytes);
  TABMPKey key;
  key.Decode(std::vector<uint8_t>(92, 0x77).data());
  key.DecodeOld(bytes);
  EXPECT_EQ(key.Arguments[3], 0x11);
  EXPECT_EQ(key.Mix, 255);
  EXPECT_EQ(key.RuleParameter, 0);
  EXPECT_EQ(key.ColorCurve, 100);
  EXPECT_EQ(key.FrameMode, 1);
  EXPECT_EQ(key.FrameCurve, 100);
  EXPECT_EQ(key.ImageMode, 0);
  EXPECT_EQ(key.ImageCurve, 100);
  EXPECT_EQ(key.Source2[0], 0);
  EXPECT_EQ(key.Reserved[19], 0);
}

// Fresh data has one motion with one version-12 layer "NoName" and four keys 1000 apart.
TEST(AnimationDataTest, InitialStatesAndKeyCounts) {
  TABMPData10 data;
  ASSERT_EQ(data.MotionCount(), 1);
  ASSERT_EQ(data.Motions[0]->LayerCount(), 1);
  const TABMPLayer10& layer = *data.Motions[0]->Layers[0];
  EXPECT_EQ(layer.Version, 12);
  EXPECT_EQ(layer.LayerName, "NoName");
  ASSERT_EQ(layer.KeyCount(), 4);
  for (int i = 0; i < 4; ++i) ExpectSameKey(layer.Keys[i], test::Key(i * 1000));
  TABMPLayer10 grown;
  grown.Keys[3].Time = 3500;
  // Growing adds keys 1000 after the last one: 3500 gives 4500 and 5500. After shrinking to 0 the
  // new keys are defaults again, so key 1 is at 1000.
  grown.SetKeyCount(6);
  EXPECT_EQ(grown.Keys[4].Time, 4500);
  EXPECT_EQ(grown.Keys[5].Time, 5500);
  grown.SetKeyCount(0);
  grown.SetKeyCount(2);
  EXPECT_EQ(grown.Keys[1].Time, 1000);
  grown.Keys[1].Kind = 9;
  // InitKey puts a key back to its default, time included.
  grown.InitKey(1);
  ExpectSameKey(grown.Keys[1], test::Key(1000));
}

// Keys whose fields no upgrade step touches (kinds 1 to 3 of a layer
// version 13 or later), with every field set.
std::vector<TABMPKey> PlainKeys() {
  std::vector<TABMPKey> keys;
  for (int i = 0; i < 3; ++i) {
    TABMPKey key;
    uint8_t bytes[92];
    // Each key gets its own byte pattern, so a field that is dropped or shifted shows up in the
    // byte comparison.
    for (int b = 0; b < 92; ++b) bytes[b] = static_cast<uint8_t>(b * 7 + i * 13);
    key.Decode(bytes);
    key.Time = i * 500;
    key.Kind = static_cast<uint8_t>(1 + i);
    key.Blend = static_cast<uint8_t>(2 + i);
    key.GeometryMode = key.SourceMode = 0;
    keys.push_back(key);
  }
  return keys;
}

// Motion "walk" holds layer "body" with group mode 2 and the three plain keys, plus an empty layer
// "arm"; motion "run" has no layers.
TAnimationSpec TwoMotionSpec(int Form, int DataVersion, int LayerVersion, TPacking Packing) {
  TAnimationSpec spec;
  spec.Version = Form;
  spec.DataVersion = DataVersion;
  spec.Packing = Packing;
  spec.DataName = "\x83\x65\x83\x58\x83\x67";  // Shift-JIS
  spec.Width = 800;
  spec.Height = 600;
  spec.Length = 4321;
  spec.LoopStart = 1234;
  spec.Text = "free text";
  std::vector<TABMPKey> keys = PlainKeys();
  spec.Motions = {{"walk", {{"body", LayerVersion, 2, keys}, {"arm", LayerVersion, 0, {}}}}, {"run", {}}};
  return spec;
}

// All 3 × 3 × 2 × 3 = 54 combinations. Fields a data version lacks read as 0 or empty: Length and
// Text need abdata11, LoopStart abdata12.
TEST(AnimationFileTest, EveryFormReadsBackFieldByField) {
  for (int form : {10, 11, 12})
    for (int dataVersion : {10, 11, 12})
      for (int layerVersion : {13, 14})
        for (TPacking packing : {TPacking::Literal, TPacking::OldLiteral, TPacking::Compressed}) {
          SCOPED_TRACE(testing::Message() << "abmp" << form << " abdata" << dataVersion << " ablayer"
                                          << layerVersion << " packing " << static_cast<int>(packing));
          const TAnimationSpec spec = TwoMotionSpec(form, dataVersion, layerVersion, packing);
          auto animation = LoadOk(test::AnimationBytes(spec));
          EXPECT_EQ(animation->Version(), form);
          EXPECT_EQ(animation->Name(), "anim");
          const TABMPData10& data = *animation->Data();
          EXPECT_EQ(data.Version, dataVersion);
          EXPECT_EQ(data.DataName, spec.DataName);
          EXPECT_EQ(data.Width, 800);
          EXPECT_EQ(data.Height, 600);
          EXPECT_EQ(data.Length, dataVersion >= 11 ? 4321 : 0);
          EXPECT_EQ(data.LoopStart, dataVersion >= 12 ? 1234 : 0);
          EXPECT_EQ(data.Text, dataVersion >= 11 ? "free text" : "");
          ASSERT_EQ(data.MotionCount(), 2);
          EXPECT_EQ(data.Motions[0]->MotionName, "walk");
          EXPECT_EQ(data.Motions[1]->MotionName, "run");
          EXPECT_EQ(data.Motions[1]->LayerCount(), 0);
          ASSERT_EQ(data.Motions[0]->LayerCount(), 2);
          const TABMPLayer10& body = *data.Motions[0]->Layers[0];
          EXPECT_EQ(body.LayerName, "body");
          EXPECT_EQ(body.Version, layerVersion);
          // "abmp10" makes the first layer of each motion a group start.
          EXPECT_EQ(body.GroupMode, form == 10 ? 1 : 2);
          ASSERT_EQ(body.KeyCount(), 3);
          const auto keys = PlainKeys();
          for (int k = 0; k < 3; ++k) {
            TABMPKey want = keys[k];
            // Layer version 13 keys read back as their own bytes widened by DecodeOld, so only the
            // short record's fields survive.
            if (layerVersion < 14) want.DecodeOld(test::KeyBytes(keys[k]).data());
            ExpectSameKey(body.Keys[k], want);
          }
          EXPECT_EQ(data.Motions[0]->Layers[1]->KeyCount(), 0);
          EXPECT_EQ(data.Motions[0]->Layers[1]->GroupMode, 0);
        }
}

// In layers below version 12, stored kinds 4 and 5 are read as 5 and 6, while kinds 3 and 6 stay
// as written.
TEST(AnimationFileTest, LayerVersionsBeforeTwelveRenumberKinds) {
  for (int version : {10, 11, 12}) {
    TAnimationSpec spec;
    spec.Motions = {
        {"m", {{"l", version, 0, {test::Key(0, 3), test::Key(10, 4), test::Key(20, 5), test::Key(30, 6)}}}}};
    auto animation = LoadOk(test::AnimationBytes(spec));
    const auto& keys = animation->Data()->Motions[0]->Layers[0]->Keys;
    const bool renumbered = version < 12;
    EXPECT_EQ(keys[0].Kind, 3);
    EXPECT_EQ(keys[1].Kind, renumbered ? 5 : 4) << version;
    EXPECT_EQ(keys[2].Kind, renumbered ? 6 : 5) << version;
    EXPECT_EQ(keys[3].Kind, 6);
  }
}

TEST(AnimationFileTest, LayerRecordSize) {
  TLayerSpec layer{"ab", 12, 0, {test::Key(0), test::Key(1), test::Key(2)}};
  // Three keys take 171 = 3 × 57 bytes after the layer's header fields.
  EXPECT_EQ(test::LayerRecordBytes(layer).size(), 16u + 2 + 2 + 1 + 1 + 171);
}

// An "abmp11" file loads as version 11 even though a later form exists.
TEST(AnimationFileTest, AnAbmp11TagIsNotReadAsAbmp12) {
  TAnimationSpec spec = TwoMotionSpec(11, 11, 14, TPacking::Literal);
  auto animation = LoadOk(test::AnimationBytes(spec));
  EXPECT_EQ(animation->Version(), 11);
}

// One layer of keys in an "abmp11" file, first layer version LayerVersion,
// with a 40 x 30 picture as image 0.
std::unique_ptr<TAnimationBMP> UpgradedLayer(const std::vector<TABMPKey>& Keys, int LayerVersion = 12) {
  TAnimationSpec spec;
  spec.Version = 11;
  spec.DataVersion = 11;
  spec.Motions = {{"m", {{"l", LayerVersion, 0, Keys}}}};
  test::TBmpSpec bmp;
  bmp.Width = 40;
  bmp.Height = 30;
  bmp.Value = [](int32_t, int32_t) { return 0x808080u; };
  spec.Images = {{10, "pic", "", 0, test::BmpBytes(bmp)}};
  return LoadOk(test::AnimationBytes(spec));
}

// Source and destination get the same corners (X, Y) to (R, B), and both curves get 7, so the
// upgrade's reset to 100 can be seen.
TABMPKey RectKey(int32_t Time, uint8_t Kind, int16_t X, int16_t Y, int16_t R, int16_t B) {
  TABMPKey key = test::Key(Time, Kind);
  key.Source1[0] = key.X = X;
  key.Source1[1] = key.Y = Y;
  key.Source1[2] = key.Width = R;
  key.Source1[3] = key.Height = B;
  key.SourceCurve = key.GeometryCurve = 7;
  return key;
}

// The upgrade turns right and bottom corners into sizes. Kinds 1 and 3 convert both rectangles,
// kind 2 its source, kind 9 neither; kind 0, and kind 2 for its destination, follow the previous
// key: a source mode on it converts the source, a geometry mode the destination, a still key
// neither. Blend becomes 1 and both curves 100 in each case.
TEST(AnimationUpgradeTest, RectanglesBecomeSizesAndBlendsCountFromOne) {
  struct TCase {
    const char* Name;
    std::vector<TABMPKey> Keys;
    int Checked;  // index of the key checked
    bool Source, Destination;
  };
  auto withModes = [](TABMPKey K, uint8_t Source, uint8_t Geometry) {
    K.SourceMode = Source;
    K.GeometryMode = Geometry;
    return K;
  };
  const TCase cases[] = {
      {"kind 1", {RectKey(0, 1, 10, 20, 50, 80)}, 0, true, true},
      {"kind 3", {RectKey(0, 3, 10, 20, 50, 80)}, 0, true, true},
      {"kind 2 alone", {RectKey(0, 2, 10, 20, 50, 80)}, 0, true, false},
      {"kind 2 after kind 1 moving",
       {withModes(RectKey(0, 1, 0, 0, 5, 5), 0, 1), RectKey(9, 2, 10, 20, 50, 80)},
       1,
       true,
       true},
      {"kind 0 first", {RectKey(0, 0, 10, 20, 50, 80)}, 0, false, false},
      {"kind 0 after kind 4 fading source",
       {withModes(RectKey(0, 4, 0, 0, 5, 5), 1, 0), RectKey(9, 0, 10, 20, 50, 80)},
       1,
       true,
       false},
      {"kind 0 after kind 8 moving",
       {withModes(RectKey(0, 8, 0, 0, 5, 5), 0, 3), RectKey(9, 0, 10, 20, 50, 80)},
       1,
       false,
       true},
      {"kind 0 after kind 1 still",
       {RectKey(0, 1, 0, 0, 5, 5), RectKey(9, 0, 10, 20, 50, 80)},
       1,
       false,
       false},
      {"kind 9", {RectKey(0, 9, 10, 20, 50, 80)}, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto animation = UpgradedLayer(c.Keys);
    const TABMPKey& key = animation->Data()->Motions[0]->Layers[0]->Keys[c.Checked];
    // Converted: 50 - 10 = 40 and 80 - 20 = 60; fields not converted keep the corners 50 and 80.
    EXPECT_EQ(key.Source1[2], c.Source ? 40 : 50);
    EXPECT_EQ(key.Source1[3], c.Source ? 60 : 80);
    EXPECT_EQ(key.Width, c.Destination ? 40 : 50);
    EXPECT_EQ(key.Height, c.Destination ? 60 : 80);
    EXPECT_EQ(key.SourceCurve, 100);
    EXPECT_EQ(key.GeometryCurve, 100);
    EXPECT_EQ(key.Blend, 1);
  }
  // Corners left of or above the origin give sizes of 0.
  auto animation = UpgradedLayer({RectKey(0, 1, 50, 80, 10, 20)});
  const TABMPKey& key = animation->Data()->Motions[0]->Layers[0]->Keys[0];
  // 10 - 50 and 20 - 80 are negative and become 0, not negative sizes.
  EXPECT_EQ(key.Source1[2], 0);
  EXPECT_EQ(key.Height, 0);
  // A first layer of version 13 or later is taken as converted already.
  animation = UpgradedLayer({RectKey(0, 1, 10, 20, 50, 80)}, 13);
  EXPECT_EQ(animation->Data()->Motions[0]->Layers[0]->Keys[0].Width, 50);
  // Left alone, the key keeps its corner 50 and its blend 0.
  EXPECT_EQ(animation->Data()->Motions[0]->Layers[0]->Keys[0].Blend, 0);
}

// Kind-4 keys are moved by their anchor against image 0 (40 × 30), with anchors 0 to 8 read as a 3
// × 3 grid. Top left (0) adds half the size, +20 and +15, giving 120, 215; bottom right (8)
// subtracts it, giving 80, 185; centre (4) stays. An image index outside the list moves nothing.
TEST(AnimationUpgradeTest, ScaledKeysAreCentredOnTheirImage) {
  auto scaled = [](int32_t Time, uint8_t Kind, uint8_t Anchor, uint8_t Geometry, uint8_t Image) {
    TABMPKey key = test::Key(Time, Kind);
    key.X = 100;
    key.Y = 200;
    key.QuadAnchor = Anchor;
    key.GeometryMode = Geometry;
    key.Image1 = Image;
    return key;
  };
  auto halfSize = [](TABMPKey Key) {
    Key.Width = Key.Height = 50;
    return Key;
  };
  struct TCase {
    const char* Name;
    std::vector<TABMPKey> Keys;
    int Checked;
    int16_t X, Y;
  };
  // At 50% the image counts as 20 × 15, so top left adds 10 and 15 / 2 = 7, giving 110, 207.
  const TCase cases[] = {
      {"top left", {scaled(0, 4, 0, 0, 0)}, 0, 120, 215},
      {"bottom right", {scaled(0, 4, 8, 0, 0)}, 0, 80, 185},
      {"centre", {scaled(0, 4, 4, 0, 0)}, 0, 100, 200},
      {"middle right", {scaled(0, 4, 5, 0, 0)}, 0, 80, 200},
      {"image outside the list", {scaled(0, 4, 0, 0, 3)}, 0, 100, 200},
      {"kind 0 after moving kind 4", {scaled(0, 4, 2, 1, 0), scaled(9, 0, 0, 0, 0)}, 1, 80, 215},
      {"kind 0 after still kind 4", {scaled(0, 4, 2, 0, 0), scaled(9, 0, 0, 0, 0)}, 1, 100, 200},
      // the previous kind-4 key moves into this one and shows another image:
      // its anchor (bottom left) and its image decide
      {"kind 4 after moving kind 4", {scaled(0, 4, 6, 1, 0), scaled(9, 4, 0, 0, 3)}, 1, 120, 185},
      {"kind 4 after moving kind 4 of the same image",
       {scaled(0, 4, 6, 1, 0), scaled(9, 4, 0, 0, 0)},
       1,
       120,
       215},
      // the reference key's percentages scale the image first
      {"half size", {halfSize(scaled(0, 4, 0, 0, 0))}, 0, 110, 207},
  };
  // Version 13 skips the rectangle step but not this one, so only the anchor shift shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto animation = UpgradedLayer(c.Keys, 13);
    const TABMPKey& key = animation->Data()->Motions[0]->Layers[0]->Keys[c.Checked];
    EXPECT_EQ(key.X, c.X);
    EXPECT_EQ(key.Y, c.Y);
  }
  // The kind-4 key itself also gets the centre anchor.
  auto animation = UpgradedLayer({scaled(0, 4, 0, 0, 0)}, 13);
  EXPECT_EQ(animation->Data()->Motions[0]->Layers[0]->Keys[0].QuadAnchor, 4);
}

// Zero scales become 100 on kinds 7 and 4, and on the kind-0 key that follows the moving kind 7;
// kinds 1 and 2 keep 0.
TEST(AnimationUpgradeTest, ZeroScalesBecomeHundredPercent) {
  auto zero = [](int32_t Time, uint8_t Kind, uint8_t Geometry) {
    TABMPKey key = test::Key(Time, Kind);
    key.Width = key.Height = 0;
    key.GeometryMode = Geometry;
    return key;
  };
  auto animation = UpgradedLayer(
      {zero(0, 7, 1), zero(1, 0, 0), zero(2, 2, 0), zero(3, 1, 0), zero(4, 4, 0), zero(5, 2, 0)}, 13);
  const auto& keys = animation->Data()->Motions[0]->Layers[0]->Keys;
  const int16_t want[] = {100, 100, 0, 0, 100, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(keys[k].Width, want[k]) << k;
  // "abmp12" data is taken as it is.
  TAnimationSpec spec;
  spec.Motions = {{"m", {{"l", 14, 0, {zero(0, 7, 0)}}}}};
  // The default spec is the newest form with layer version 14, so no upgrade runs and the zero
  // stays.
  EXPECT_EQ(LoadOk(test::AnimationBytes(spec))->Data()->Motions[0]->Layers[0]->Keys[0].Width, 0);
}

// A layer named "*rep,<motion>,<layer>", with the tag in any case, takes the target's keys,
// version and group mode but keeps its own name. Motion and layer may be given by name in any case
// or by 0-based index. No such motion or layer, the layer itself, and a name without the star
// leave the layer's own keys.
TEST(AnimationFileTest, ReplacementLayersCopyTheirTarget) {
  auto keys = [](int32_t Base) { return std::vector<TABMPKey>{test::Key(Base), test::Key(Base + 100)}; };
  TAnimationSpec spec;
  spec.DataVersion = 11;
  spec.Motions = {
      {"Walk", {{"src", 13, 1, keys(0)}, {"other", 12, 0, keys(5)}}},
      {"copies",
       {{"*rep,walk,SRC", 14, 0, keys(50)},
        {"*REP,0,1", 14, 0, keys(50)},
        {"*x*rep,1,0", 14, 0, keys(50)},
        {"*rep,9,0", 14, 0, keys(50)},
        {"*rep,nomotion,0", 14, 0, keys(50)},
        {"*rep,walk,nolayer", 14, 0, keys(50)},
        {"*rep,copies,*rep,copies", 14, 0, keys(50)},
        {"*rep,1,7", 14, 0, keys(60)},  // itself
        {"rep,0,0", 14, 0, keys(50)}}},
  };
  struct TWant {
    int32_t FirstTime;
    int Version;
    uint8_t GroupMode;
  };
  // The third row points at layer 0 of "copies", which had already copied "src", so it shows src's
  // time 0, version 13 and group mode 1.
  const TWant wants[] = {{0, 13, 1},  {5, 12, 0},  {0, 13, 1},  {50, 14, 0}, {50, 14, 0},
                         {50, 14, 0}, {50, 14, 0}, {60, 14, 0}, {50, 14, 0}};
  auto animation = LoadOk(test::AnimationBytes(spec));
  const auto& layers = animation->Data()->Motions[1]->Layers;
  for (size_t i = 0; i < layers.size(); ++i) {
    SCOPED_TRACE(spec.Motions[1].Layers[i].Name);
    EXPECT_EQ(layers[i]->LayerName, spec.Motions[1].Layers[i].Name);
    EXPECT_EQ(layers[i]->Keys[0].Time, wants[i].FirstTime);
    EXPECT_EQ(layers[i]->Version, wants[i].Version);
    EXPECT_EQ(layers[i]->GroupMode, wants[i].GroupMode);
  }
  // "abdata10" data are not resolved.
  spec.DataVersion = 10;
  animation = LoadOk(test::AnimationBytes(spec));
  EXPECT_EQ(animation->Data()->Motions[1]->Layers[0]->Keys[0].Time, 50);
}

// The record given type 2 with PNG bytes reads back as type 3, as do the empty and the unknown
// records, at size 0. A movie lasts its total time and a nested animation its Length; the other
// types last 1.
TEST(AnimationFileTest, ImagesOfEveryContentType) {
  test::TBmpSpec bmp;
  bmp.Width = 3;
  bmp.Height = 2;
  bmp.Value = [](int32_t, int32_t) { return 0x112233u; };
  test::TPngSpec png;
  png.Width = 5;
  png.Height = 4;
  png.Sample = [](uint32_t, uint32_t, int) { return 200u; };
  test::TJpegSpec jpeg;
  jpeg.Width = 16;
  jpeg.Height = 8;
  jpeg.Sample = [](uint32_t, uint32_t, int) -> uint8_t { return 128; };
  test::TMovieSpec movie;
  movie.TotalTime = 700;
  movie.Frames.push_back({17, test::RawFrameData(17, 7, 6, [](uint32_t, uint32_t) { return 0x80FF0000u; })});
  TAnimationSpec nested = TwoMotionSpec(12, 12, 14, TPacking::Literal);
  nested.Width = 320;
  nested.Height = 240;
  nested.Length = 900;
  const TBytes argb = test::ArgbBytes("ARGBSaveData1", 0, test::BmpBytes(bmp), {});

  TAnimationSpec spec;
  spec.Images = {
      {10, "bmp", "", 0, test::BmpBytes(bmp)},
      {10, "jpeg", "", 1, test::JpegBytes(jpeg)},
      {11, "png2", "ABCDEF", 2, test::PngBytes(png)},
      {10, "png3", "", 3, test::PngBytes(png)},
      {11, "movie", "", 4, test::MotionMovieBytes(movie)},
      {10, "argb", "", 5, argb},
      {10, "nested", "", 6, test::AnimationBytes(nested)},
      {10, "empty", "", 0, {}},
      {10, "unknown type", "", 9, {1, 2, 3}},
  };
  struct TWant {
    uint8_t Type;
    int32_t Width, Height, Duration;
  };
  const TWant wants[] = {{0, 3, 2, 1}, {1, 16, 8, 1},      {3, 5, 4, 1}, {3, 5, 4, 1}, {4, 7, 6, 700},
                         {5, 3, 2, 1}, {6, 320, 240, 900}, {3, 0, 0, 1}, {3, 0, 0, 1}};
  auto animation = LoadOk(test::AnimationBytes(spec));
  auto& images = animation->Images();
  ASSERT_EQ(images.Count(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(spec.Images[i].Name);
    const TABMPImageData10& entry = *images.Entries[i];
    EXPECT_EQ(entry.RecordName, spec.Images[i].Name);
    EXPECT_EQ(entry.ContentKey, spec.Images[i].Key);
    EXPECT_EQ(entry.ContentType, wants[i].Type);
    EXPECT_EQ(entry.Width(), wants[i].Width);
    EXPECT_EQ(entry.Height(), wants[i].Height);
    EXPECT_EQ(entry.Duration(), wants[i].Duration);
  }
  // Full names join the entry index, the kind and the animation's name.
  EXPECT_EQ(images.Entries[0]->FullName(), "ImgDat0_Image_anim");
  // Opaque BMP pixels come back with alpha 0xFF added to 0x112233, while the movie frame keeps its
  // own alpha 0x80.
  EXPECT_EQ(images.Entries[0]->GetImage()->ScanLine(1)[2], 0xFF112233u);
  EXPECT_EQ(images.Entries[4]->GetImage()->ScanLine(5)[6], 0x80FF0000u);
  ASSERT_NE(images.Entries[6]->Animation, nullptr);
  EXPECT_EQ(images.Entries[6]->Animation->Data()->Motions[0]->MotionName, "walk");
  // The nested animation is named after its entry's full name, not after the file it came from.
  EXPECT_EQ(images.Entries[6]->Animation->Name(), "ImgDat6_Image_anim");
}

TEST(AnimationFileTest, SoundsAreDecodedThroughTheSoundCache) {
  // 100 frames of 44100 Hz 16-bit stereo: decoded as they are.
  const std::vector<uint8_t> pcm(400, 0x11);
  TAnimationSpec spec;
  spec.Sounds = {
      {10, "wave", "", 0, test::RiffFile({test::Fmt(2, 44100, 16), {"data", pcm}})},
      {11, "ogg", "K1", 1, {'O', 'g', 'g', 'S'}},
      {10, "other", "", 2, {1, 2}},
      {11, "empty", "", 1, {}},
  };
  auto animation = LoadOk(test::AnimationBytes(spec));
  auto& sounds = animation->Sounds();
  ASSERT_EQ(sounds.Count(), 4);
  EXPECT_EQ(sounds.Entries[0]->ContentType, TABMPSoundData10::kWave);
  ASSERT_NE(sounds.Entries[0]->Wave(), nullptr);
  // 400 = 100 frames × 2 channels × 2 bytes, so the wave holds exactly the PCM bytes.
  EXPECT_EQ(sounds.Entries[0]->Wave()->Size(), 400);
  EXPECT_GE(WaveDataManager->IndexOf("SndDat0_Sound_anim.wav"), 0);
  // Four bytes are no Ogg Vorbis stream: nothing decoded, the record kept.
  EXPECT_EQ(sounds.Entries[1]->ContentType, TABMPSoundData10::kOgg);
  EXPECT_EQ(sounds.Entries[1]->Wave(), nullptr);
  EXPECT_EQ(sounds.Entries[1]->ContentKey, "K1");
  EXPECT_EQ(sounds.Entries[2]->Wave(), nullptr);
  EXPECT_EQ(sounds.Entries[3]->Wave(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sounds.Entries[i]->RecordName, spec.Sounds[i].Name);
  // The sound is given back with its animation (budget 0: evicted).
  animation.reset();
  EXPECT_LT(WaveDataManager->IndexOf("SndDat0_Sound_anim.wav"), 0);
}

// Each level wraps the one before as image 0 with content type 6, 12 levels in all. The walk
// follows image 0 while it holds an animation and counts the levels that were loaded.
TEST(AnimationFileTest, NestingStopsAtItsDepthLimit) {
  // Twelve animations, each holding the next as its image.
  TAnimationSpec inner;
  inner.Motions = {{"innermost", {}}};
  TBytes bytes = test::AnimationBytes(inner);
  for (int level = 0; level < 12; ++level) {
    TAnimationSpec outer;
    outer.Images = {{10, "next", "", 6, bytes}};
    bytes = test::AnimationBytes(outer);
  }
  auto animation = LoadOk(bytes);
  int depth = 0;
  const TAnimationBMP* at = animation.get();
  while (at->Images().Count() > 0 && at->Images().Entries[0]->Animation) {
    at = at->Images().Entries[0]->Animation.get();
    ++depth;
  }
  EXPECT_EQ(depth, TABMPImageData10::kMaxNesting);
}

test::TOldKeySpec OldKey(int32_t Time, uint8_t Mode, uint32_t Color, uint8_t ColorMode = 0) {
  test::TOldKeySpec key;
  key.Time = Time;
  key.Mode = Mode;
  key.Color = Color;
  key.ColorMode = ColorMode;
  return key;
}

// Old drawing modes map to a kind and a blend: modes 2 to 4 give kind 2 with blends 2 to 4, 10 to
// 12 give kind 3, 15 to 17 give kind 1, and 18 and 19 give kinds 5 and 6 with blend 0. Opacity is
// the colour's top byte, 0x80.
TEST(AnimationOldFormTest, KeysAreWidenedByTheirDrawingMode) {
  struct TMode {
    uint8_t Mode, Kind, Blend;
  };
  const TMode modes[] = {{0, 0, 1},  {20, 0, 1}, {1, 2, 1},  {5, 2, 1},  {6, 2, 1},  {7, 2, 1},  {2, 2, 2},
                         {3, 2, 3},  {4, 2, 4},  {8, 1, 1},  {14, 1, 1}, {9, 3, 1},  {13, 3, 1}, {10, 3, 2},
                         {11, 3, 3}, {12, 3, 4}, {15, 1, 2}, {16, 1, 3}, {17, 1, 4}, {18, 5, 0}, {19, 6, 0}};
  test::TOldAnimationSpec spec;
  test::TOldLayerSpec layer;
  for (size_t i = 0; i < std::size(modes); ++i)
    layer.Keys.push_back(OldKey(static_cast<int32_t>(i * 10), modes[i].Mode, 0x80000000));
  spec.Motions = {{"m", {layer, {"second", {}}}}};
  auto animation = LoadOk(test::OldAnimationBytes(spec));
  EXPECT_EQ(animation->Version(), 7);
  const TABMPData10& data = *animation->Data();
  EXPECT_EQ(data.Version, 7);
  EXPECT_EQ(data.Width, 0);
  EXPECT_EQ(data.Motions[0]->Version, 7);
  ASSERT_EQ(data.Motions[0]->LayerCount(), 2);
  const TABMPLayer10& first = *data.Motions[0]->Layers[0];
  EXPECT_EQ(first.Version, 7);
  EXPECT_EQ(first.GroupMode, 1);
  EXPECT_EQ(data.Motions[0]->Layers[1]->GroupMode, 0);
  // The old form gives each layer 32 keys, the second layer too, though it was given none.
  ASSERT_EQ(first.KeyCount(), 32);
  ASSERT_EQ(data.Motions[0]->Layers[1]->KeyCount(), 32);
  for (size_t i = 0; i < std::size(modes); ++i) {
    EXPECT_EQ(first.Keys[i].Kind, modes[i].Kind) << "mode " << int(modes[i].Mode);
    EXPECT_EQ(first.Keys[i].Blend, modes[i].Blend) << "mode " << int(modes[i].Mode);
    EXPECT_EQ(first.Keys[i].Opacity, 0x80);
  }
}

// The colour goes to AddColor in add mode (5) and to MulColor in multiply (6) and fill (15) modes;
// the other channel stays 0 or white. The previous key overrides this only when it fades its
// colour and is neither of those modes.
TEST(AnimationOldFormTest, FieldsAndColours) {
  test::TOldKeySpec full;
  full.Time = 77;
  full.Source[0] = 1;
  full.Source[1] = 2;
  full.Source[2] = 11;
  full.Source[3] = 22;
  full.Destination[0] = 5;
  full.Destination[1] = 6;
  full.Destination[2] = 25;
  full.Destination[3] = 36;
  full.Depth = -3;
  full.Color = 0x40123456;
  full.Mode = 2;
  full.SourceMode = 3;
  full.GeometryMode = 4;
  full.ColorMode = 0;
  full.Action = 9;
  full.Argument = 10;
  struct TCase {
    const char* Name;
    std::vector<test::TOldKeySpec> Keys;
    uint32_t Add, Mul;
  };
  const TCase cases[] = {
      {"add mode", {OldKey(0, 5, 0xFF123456)}, 0x123456, 0xFFFFFF},
      {"multiply mode", {OldKey(0, 6, 0xFF123456)}, 0, 0x123456},
      {"fill mode", {OldKey(0, 15, 0xFF123456)}, 0, 0x123456},
      {"plain mode", {OldKey(0, 1, 0xFF123456)}, 0, 0xFFFFFF},
      // the previous key fades its colour and is no colour mode: it decides
      {"after a fading plain key", {OldKey(0, 1, 0xFF000000, 1), OldKey(10, 5, 0xFF123456)}, 0, 0xFFFFFF},
      {"after a still plain key", {OldKey(0, 1, 0xFF000000), OldKey(10, 5, 0xFF123456)}, 0x123456, 0xFFFFFF},
      {"after a fading colour key",
       {OldKey(0, 6, 0xFF000000, 1), OldKey(10, 5, 0xFF123456)},
       0x123456,
       0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TOldAnimationSpec spec;
    spec.Motions = {{"m", {{"l", c.Keys}}}};
    auto animation = LoadOk(test::OldAnimationBytes(spec));
    const TABMPKey& key = animation->Data()->Motions[0]->Layers[0]->Keys[c.Keys.size() - 1];
    EXPECT_EQ(key.AddColor, c.Add);
    EXPECT_EQ(key.MulColor, c.Mul);
  }
  test::TOldAnimationSpec spec;
  spec.Motions = {{"m", {{"l", {full}}}}};
  auto animation = LoadOk(test::OldAnimationBytes(spec));
  const TABMPKey& key = animation->Data()->Motions[0]->Layers[0]->Keys[0];
  // The colour's top byte 0x40 becomes Opacity and mode 2 becomes kind 2 with blend 2; the source
  // (1, 2) to (11, 22) becomes a size of 10 × 20.
  TABMPKey want = test::Key(77, 2);
  want.Blend = 2;
  // Kind 2 has its source rectangle converted to a size; its destination stays.
  want.Source1[0] = 1;
  want.Source1[1] = 2;
  want.Source1[2] = 10;
  want.Source1[3] = 20;
  want.X = 5;
  want.Y = 6;
  want.Width = 25;
  want.Height = 36;
  want.Depth = -3;
  want.Opacity = 0x40;
  want.SourceMode = 3;
  want.GeometryMode = 4;
  want.Action = 9;
  want.Arguments[0] = 10;
  ExpectSameKey(key, want);
}

// The single image of the old form becomes image entry 0, and its sounds keep their names.
TEST(AnimationOldFormTest, ImageAndSounds) {
  test::TBmpSpec bmp;
  bmp.Width = 4;
  bmp.Height = 2;
  bmp.Value = [](int32_t, int32_t) { return 0x010203u; };
  test::TOldAnimationSpec spec;
  spec.Motions = {{"m", {{"l", {}}}}};
  spec.ImageType = 0;
  spec.Image = test::BmpBytes(bmp);
  spec.Sounds = {{"voice", {'O', 'g', 'g', 'S'}}};
  spec.Packing = TPacking::Compressed;
  auto animation = LoadOk(test::OldAnimationBytes(spec));
  EXPECT_EQ(animation->Images().Entries[0]->Width(), 4);
  ASSERT_EQ(animation->Sounds().Count(), 1);
  EXPECT_EQ(animation->Sounds().Entries[0]->RecordName, "voice");
  EXPECT_EQ(animation->Sounds().Entries[0]->ContentType, TABMPSoundData10::kOgg);
  // Four bytes are no Ogg Vorbis stream.
  EXPECT_EQ(animation->Sounds().Entries[0]->Wave(), nullptr);
}

TEST(AnimationOldFormTest, LayerCountsBeyondTheClocksAreRefused) {
  test::TOldAnimationSpec spec;
  // 0x10000000 layers is the count the motion states; it is refused before any layer is read.
  test::TOldMotionSpec motion{"m", {{"l", {}}}, 0x10000000};
  spec.Motions = {motion};
  auto animation = LoadOk(test::OldAnimationBytes(spec));
  // The motion body is refused: the data stays in its initial state.
  const TABMPData10& data = *animation->Data();
  ASSERT_EQ(data.MotionCount(), 1);
  EXPECT_EQ(data.Motions[0]->MotionName, "NoName");
  EXPECT_EQ(data.Motions[0]->Layers[0]->KeyCount(), 4);
}

TEST(AnimationFileTest, DamagedMotionBodyLeavesInitialData) {
  TAnimationSpec spec = TwoMotionSpec(12, 12, 14, TPacking::Literal);
  TBytes bytes = test::AnimationBytes(spec);
  // The body's first motion tag (after the 12-byte stream header, the
  // 4-byte pair table, the block length and the data fields).
  const size_t tag = 16 + 16 + 4 + 12 + 4 + 2 + 2 + 6 + 4 + 4 + 4 + 4 + 2 + 9 + 1;
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[tag]), 10), "abmotion10");
  // One broken byte in the motion tag makes the body unreadable, yet the load still succeeds with
  // the data at its defaults.
  bytes[tag] = 'X';
  auto animation = LoadOk(bytes);
  EXPECT_EQ(animation->Data()->DataName, "NoName");
  EXPECT_EQ(animation->Data()->MotionCount(), 1);
  // A body stating an expanded size its blocks cannot reach.
  bytes = test::AnimationBytes(spec);
  const size_t expandedSize = 16 + 16 + 4 + 8;
  // Writes 0x03000000 little-endian over the stated expanded size.
  for (int i = 0; i < 4; ++i) bytes[expandedSize + i] = static_cast<uint8_t>(0x03000000u >> (8 * i));
  animation = LoadOk(bytes);
  EXPECT_EQ(animation->Data()->DataName, "NoName");
}

// Every cut shorter than the whole file fails and leaves Name "none" and Version 11. A 16-byte
// "abmp13" header, a ".png" name with good bytes, and a null stream fail as well.
TEST(AnimationFileTest, TruncatedAndHostileFilesFailCleanly) {
  TAnimationSpec spec = TwoMotionSpec(11, 11, 12, TPacking::Compressed);
  test::TBmpSpec bmp;
  bmp.Width = 2;
  bmp.Height = 2;
  bmp.Value = [](int32_t, int32_t) { return 0u; };
  spec.Images = {{11, "i", "k", 0, test::BmpBytes(bmp)}};
  spec.Sounds = {{10, "s", "", 1, {1, 2, 3}}};
  const TBytes whole = test::AnimationBytes(spec);
  for (size_t size = 0; size < whole.size(); ++size) {
    bool ok = true;
    auto animation = Load(TBytes(whole.begin(), whole.begin() + size), &ok);
    ASSERT_FALSE(ok) << size;
    EXPECT_EQ(animation->Name(), "none");
    EXPECT_EQ(animation->Version(), 11);
  }
  test::TOldAnimationSpec old;
  old.Motions = {{"m", {{"l", {}}}}};
  old.Sounds = {{"s", {1}}};
  const TBytes oldWhole = test::OldAnimationBytes(old);
  for (size_t size = 0; size < oldWhole.size(); ++size) {
    bool ok = true;
    Load(TBytes(oldWhole.begin(), oldWhole.begin() + size), &ok);
    ASSERT_FALSE(ok) << size;
  }
  bool ok = true;
  Load({'a', 'b', 'm', 'p', '1', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &ok);
  EXPECT_FALSE(ok);
  Load(whole, &ok, "anim.png");
  EXPECT_FALSE(ok);
  TAnimationBMP animation;
  EXPECT_FALSE(animation.LoadFromStream(nullptr, "a.b"));
}

// The first load starts at position 2 after "xy" and succeeds. From position 0 no form matches,
// and the stream goes back to 0.
TEST(AnimationFileTest, AFailedFormPutsTheStreamBack) {
  const TBytes bytes = test::AnimationBytes(TwoMotionSpec(12, 12, 14, TPacking::Literal));
  TBytes prefixed = {'x', 'y'};
  prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
  TMemoryStream stream(prefixed.data(), prefixed.size());
  stream.SetPosition(2);
  TAnimationBMP animation;
  EXPECT_TRUE(animation.LoadFromStream(&stream, "a.B"));
  stream.SetPosition(0);
  EXPECT_FALSE(animation.LoadFromStream(&stream, "other.b"));
  EXPECT_EQ(stream.Position(), 0);
  // No form took the stream: the loaded animation stays as it was.
  EXPECT_EQ(animation.Name(), "a");
  EXPECT_EQ(animation.Version(), 12);
  EXPECT_EQ(animation.Data()->MotionCount(), 2);
}

}  // namespace
}  // namespace kiv
