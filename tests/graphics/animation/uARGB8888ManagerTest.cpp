/*
 * Tests the two process-wide caches that animations load through: ARGB8888Manager for decoded
 * pictures and MotionDataManager for parsed motion data. A picture is shared between requests
 * whose names differ only in the case of A to Z, and between animations with the same content key.
 * Motion data is shared under the animation's name. Each entry counts its users, and unused
 * entries stay only within the byte budget and until they age out. Names starting with "$$$" are
 * never cached. The test pictures come from the writer helpers, all built from PixelAt so that
 * different formats give the same pixels.
 */
#include <gtest/gtest.h>

#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/image/ARGB8888Bitmap.h"
#include "support/writers/AnimationFileWriter.h"
#include "support/writers/ImageFileWriters.h"

namespace kiv {
namespace {

using test::TBytes;

// A 3 x 2 picture whose pixel (X, Y) is opaque 0x10 * (X + 1), 0x20 * Y, 7.
uint32_t PixelAt(int32_t X, int32_t Y) {
  // For example (2, 1) gives 0xFF000000 | 0x30 << 16 | 0x20 << 8 | 7 = 0xFF302007, the value
  // checked at ScanLine(1)[2].
  return 0xFF000000u | (0x10u * (X + 1)) << 16 | (0x20u * Y) << 8 | 7;
}

TBytes SmallBmp() {
  test::TBmpSpec spec;
  spec.Width = 3;
  spec.Height = 2;
  // The BMP gets only the 24 colour bits, yet the decoded picture is expected to equal the full
  // opaque PixelAt, so decoding must set alpha to 0xFF.
  spec.Value = [](int32_t X, int32_t Y) { return PixelAt(X, Y) & 0xFFFFFF; };
  return test::BmpBytes(spec);
}

TBytes SmallPng() {
  test::TPngSpec spec;
  spec.Width = 3;
  spec.Height = 2;
  // Channel C 0, 1 and 2 shifts by 16, 8 and 0, giving red, green and blue in that order.
  spec.Sample = [](uint32_t X, uint32_t Y, int C) {
    return (PixelAt(static_cast<int32_t>(X), static_cast<int32_t>(Y)) >> (16 - 8 * C)) & 0xFF;
  };
  return test::PngBytes(spec);
}

TBytes SmallJpeg() {
  test::TJpegSpec spec;
  spec.Width = 3;
  spec.Height = 2;
  // A flat grey picture, since only its size and sharing are checked and not its pixels.
  spec.Sample = [](uint32_t, uint32_t, int) -> uint8_t { return 0x80; };
  return test::JpegBytes(spec);
}

// Each test starts with empty process-wide caches of budget 0.
class ImageCache : public ::testing::Test {
 protected:
  // Both caches are remade here, so no entry or budget carries over from an earlier test.
  void SetUp() override {
    CreateARGB8888Manager();
    CreateMotionDataManager();
  }
  TARGB8888* Get(const TBytes& Bytes, const std::string& Name) {
    TMemoryStream stream(Bytes.data(), Bytes.size());
    // The whole buffer is the record, so its size is both the stream length and the size argument.
    return ARGB8888Manager->GetImage(&stream, static_cast<int32_t>(Bytes.size()), Name);
  }
};

TEST_F(ImageCache, SecondRequestSharesThePicture) {
  const TBytes bmp = SmallBmp();
  TARGB8888* first = Get(bmp, "Pic.BMP");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ScanLine(1)[2], PixelAt(2, 1));
  // Names differing in the case of A to Z are one entry; the stream of a
  // cached picture is skipped, not read.
  TMemoryStream stream(bmp.data(), bmp.size());
  TARGB8888* second = ARGB8888Manager->GetImage(&stream, static_cast<int32_t>(bmp.size()), "pic.bmp");
  EXPECT_EQ(second, first);
  // The position at the end shows that a cache hit still moves the stream past the record's bytes.
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(bmp.size()));
  EXPECT_EQ(ARGB8888Manager->Count(), 1);
  // Size counts 4 bytes per pixel: 3 * 2 * 4 = 24.
  EXPECT_EQ(ARGB8888Manager->Item(0).Size, 3 * 2 * 4);
  EXPECT_EQ(ARGB8888Manager->Item(0).UseCount, 2);
  ARGB8888Manager->Release(first);
  EXPECT_EQ(ARGB8888Manager->Count(), 1);  // still used once
  ARGB8888Manager->Release(second);
  // With nothing kept unused, the second Release drops the use count to 0 and the entry goes.
  EXPECT_EQ(ARGB8888Manager->Count(), 0);  // budget 0: evicted at once
}

TEST_F(ImageCache, BudgetKeepsUnusedPicturesUntilTheyAge) {
  ARGB8888Manager->SetMaxSize(1000);
  TARGB8888* picture = Get(SmallBmp(), "a.bmp");
  ARGB8888Manager->Release(picture);
  // The released 24-byte picture fits the 1000-byte budget, so it stays as unused size.
  EXPECT_EQ(ARGB8888Manager->UnusedSize(), 24);
  EXPECT_EQ(Get(SmallBmp(), "A.bmp"), picture);  // taken again from the cache
  ARGB8888Manager->Release(picture);
  // Unused entries lose one life per trim and go when it is spent.
  for (int i = 0; i < TCacheBase::kFullLife; ++i) ARGB8888Manager->Trim(false);
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
  // A budget below the unused size evicts at once.
  picture = Get(SmallBmp(), "b.bmp");
  ARGB8888Manager->Release(picture);
  EXPECT_EQ(ARGB8888Manager->Count(), 1);
  // 23 is one byte under the 24 unused bytes, so lowering the budget evicts the entry straight
  // away.
  ARGB8888Manager->SetMaxSize(23);
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
}

TEST_F(ImageCache, InMemoryNamesBypassTheCache) {
  const TBytes bmp = SmallBmp();
  // The "$$$" prefix marks an in-memory name, and each request decodes a fresh picture that is
  // never added to the cache.
  TARGB8888* first = Get(bmp, "$$$memory_1.bmp");
  TARGB8888* second = Get(bmp, "$$$memory_1.bmp");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
  ARGB8888Manager->Release(first);  // uncached: freed
  ARGB8888Manager->Release(second);
}

TEST_F(ImageCache, WhatCannotBeDecodedGivesNothing) {
  const struct {
    TBytes Bytes;
    const char* Name;
  } cases[] = {
      {SmallBmp(), "picture.gif"},
      {SmallBmp(), "picture"},
      {{'B', 'M', 1, 2}, "broken.bmp"},
      {{}, "empty.png"},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(ARGB8888Manager->GetImage(&stream, static_cast<int32_t>(c.Bytes.size()), c.Name), nullptr)
        << c.Name;
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.Bytes.size())) << c.Name;
  }
  // A null stream gives null and adds no entry.
  EXPECT_EQ(ARGB8888Manager->GetImage(nullptr, 0, "x.bmp"), nullptr);
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
}

TEST_F(ImageCache, ContentKeyIsEqualForEqualPixels) {
  TARGB8888* fromBmp = Get(SmallBmp(), "one.bmp");
  TARGB8888* fromPng = Get(SmallPng(), "two.png");
  ASSERT_NE(fromBmp, nullptr);
  ASSERT_NE(fromPng, nullptr);
  // The key is a SHA-256 of the pixels in hex, 64 characters, so the same pixels give the same key
  // whatever file they came from.
  EXPECT_EQ(PixelsSha256(*fromBmp), PixelsSha256(*fromPng));
  EXPECT_EQ(PixelsSha256(*fromBmp).size(), 64u);
  // Flipping one bit in one pixel is enough to change the key.
  fromPng->ScanLine(0)[0] ^= 1;
  EXPECT_NE(PixelsSha256(*fromBmp), PixelsSha256(*fromPng));
  ARGB8888Manager->Release(fromBmp);
  ARGB8888Manager->Release(fromPng);
}

// Image entries of each content type load their picture once through the
// cache and give it back when cleared.
TEST_F(ImageCache, ImageEntriesOfEachTypeShareTheirPictures) {
  const TBytes png = SmallPng();
  const struct {
    TBytes Bytes;
    const char* Extension;
    uint8_t Type;
  } cases[] = {
      {SmallBmp(), ".bmp", TABMPImageData10::kBmp},
      {SmallJpeg(), ".jpg", TABMPImageData10::kJpeg},
      {png, ".PNG", TABMPImageData10::kPng},
      {test::ArgbBytes("ARGBSaveData1", 1, png, {}), ".argb", TABMPImageData10::kArgb},
  };
  for (const auto& c : cases) {
    // Both entries load the same bytes under the same name, so the second must get the first one's
    // cached picture.
    TABMPImageData10 one("ImgDat0", nullptr, 0), two("ImgDat0", nullptr, 0);
    TMemoryStream a(c.Bytes.data(), c.Bytes.size()), b(c.Bytes.data(), c.Bytes.size());
    const std::string name = std::string("K") + c.Extension;
    ASSERT_TRUE(one.LoadData(a, name)) << c.Extension;
    ASSERT_TRUE(two.LoadData(b, name)) << c.Extension;
    EXPECT_EQ(one.ContentType, c.Type);
    EXPECT_EQ(one.Picture(), two.Picture()) << c.Extension;
    EXPECT_EQ(one.Width(), 3);
    EXPECT_EQ(ARGB8888Manager->Count(), 1);
    one.Clear();
    EXPECT_EQ(one.Picture(), nullptr);
    // The cache entry lives on while any image entry still holds it.
    EXPECT_EQ(ARGB8888Manager->Count(), 1);  // still used by the other entry
    two.Clear();
    EXPECT_EQ(ARGB8888Manager->Count(), 0);
  }
}

TEST_F(ImageCache, AssignedPicturesAreOwnCopiesOutsideTheCache) {
  TARGB8888* cached = Get(SmallBmp(), "a.bmp");
  TABMPImageData10 entry("ImgDat0", nullptr, 0);
  // AssignImage makes a private copy, so the entry keeps its picture after the cached one is
  // released and evicted.
  entry.AssignImage(cached);
  ASSERT_NE(entry.Picture(), nullptr);
  EXPECT_NE(entry.Picture(), cached);
  EXPECT_EQ(entry.Picture()->ScanLine(1)[2], PixelAt(2, 1));
  ARGB8888Manager->Release(cached);
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
  EXPECT_EQ(entry.Width(), 3);
  // A 24-bit bitmap becomes an opaque picture.
  TBitmap bitmap(2, 1, TPixelFormat::pf24bit);
  bitmap.ScanLine(0)[3] = 0x40;  // blue of the second pixel
  entry.AssignBitmap(&bitmap);
  ASSERT_NE(entry.Picture(), nullptr);
  // The 24-bit source has no alpha, so the copied pixel comes out opaque with blue 0x40.
  EXPECT_EQ(entry.Picture()->ScanLine(0)[1], 0xFF000040u);
  entry.AssignImage(nullptr);
  EXPECT_EQ(entry.Picture(), nullptr);
}

TEST_F(ImageCache, AnimationsWithOneContentKeyShareOnePicture) {
  test::TAnimationSpec spec;
  spec.Motions = {{"m", {{"l", 14, 0, {test::Key(0, 2)}}}}};
  // The image's content key "ABCDEF" becomes the cache name checked below, lowercased and given
  // the .bmp extension.
  spec.Images = {{11, "pic", "ABCDEF", 0, SmallBmp()}};
  const TBytes bytes = test::AnimationBytes(spec);
  TAnimationBMP one, two;
  TMemoryStream a(bytes.data(), bytes.size()), b(bytes.data(), bytes.size());
  ASSERT_TRUE(one.LoadFromStream(&a, "one.b"));
  ASSERT_TRUE(two.LoadFromStream(&b, "two.b"));
  TARGB8888* shared = one.Images().Entries[0]->GetImage();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(two.Images().Entries[0]->GetImage(), shared);
  EXPECT_GE(ARGB8888Manager->IndexOf("abcdef.bmp"), 0);
  one.Clear();
  // Clearing one animation releases only its own use, so the shared picture stays readable through
  // the other.
  EXPECT_EQ(two.Images().Entries[0]->GetImage()->ScanLine(0)[0], PixelAt(0, 0));
}

TEST_F(ImageCache, MotionDataIsSharedUnderTheAnimationName) {
  test::TAnimationSpec spec;
  spec.Version = 11;
  spec.DataVersion = 11;
  // Old layers store right and bottom corners: 30 becomes the width 20.
  TABMPKey corner = test::Key(100, 2);
  corner.Source1[0] = 10;
  corner.Source1[2] = 30;
  // Motion "m" holds layers a (two keys) and b (one key), and motion "n" holds layer c (one key).
  spec.Motions = {{"m", {{"a", 12, 0, {test::Key(0, 2), corner}}, {"b", 12, 0, {test::Key(0, 2)}}}},
                  {"n", {{"c", 12, 0, {test::Key(0, 2)}}}}};
  const TBytes bytes = test::AnimationBytes(spec);
  auto load = [&bytes](TAnimationBMP& Animation, const std::string& Name) {
    TMemoryStream stream(bytes.data(), bytes.size());
    EXPECT_TRUE(Animation.LoadFromStream(&stream, Name));
  };
  {
    TAnimationBMP one, two, other;
    load(one, "Anim.b");
    // The first load parses the stream, and the second, under a name that differs only in case,
    // takes the cached data.
    EXPECT_FALSE(one.DataFromCache());
    load(two, "ANIM.b");
    EXPECT_TRUE(two.DataFromCache());
    EXPECT_EQ(two.Data(), one.Data());
    EXPECT_EQ(two.Data().get(), one.Data().get());
    // The cache name is the lowercased animation name without its extension, followed by "_data".
    EXPECT_EQ(one.Data()->Name(), "anim_data");
    load(other, "other.b");
    EXPECT_NE(other.Data().get(), one.Data().get());
    // "Anim.b" and "ANIM.b" share one entry and "other.b" has its own, which makes two.
    ASSERT_EQ(MotionDataManager->Count(), 2);
    // Four keys in all, counted at the old key size.
    EXPECT_EQ(MotionDataManager->Item(0).Size, 4 * 57);
    // Shared data is upgraded once, by the load that parsed it.
    EXPECT_EQ(two.Data()->Motions[0]->Layers[0]->Keys[1].Source1[2], 20);
  }
  // Budget 0: data no player holds any more is gone.
  EXPECT_EQ(MotionDataManager->Count(), 0);
}

TEST_F(ImageCache, MotionDataOfAnInMemoryNameIsNotCached) {
  test::TAnimationSpec spec;
  spec.Motions = {{"m", {{"a", 14, 0, {test::Key(0, 2)}}}}};
  const TBytes bytes = test::AnimationBytes(spec);
  TAnimationBMP one, two;
  TMemoryStream a(bytes.data(), bytes.size()), b(bytes.data(), bytes.size());
  // Both loads use a "$$$" name, so each parses its own data and the cache stays empty.
  ASSERT_TRUE(one.LoadFromStream(&a, "$$$x.b"));
  ASSERT_TRUE(two.LoadFromStream(&b, "$$$x.b"));
  EXPECT_NE(one.Data().get(), two.Data().get());
  EXPECT_EQ(MotionDataManager->Count(), 0);
}

TEST_F(ImageCache, DamagedMotionDataIsCachedInItsInitialState) {
  // The tag and size of a motion data record whose body is no byte-pair
  // stream.
  TBytes record(16, 0);
  const char tag[] = "abdata12";
  std::copy(tag, tag + 8, record.begin());
  const TBytes body = {1, 2, 3, 4, 5};
  record.insert(record.end(), {5, 0, 0, 0});
  record.insert(record.end(), body.begin(), body.end());
  record.push_back(0xEE);  // after the record
  TMemoryStream stream(record.data(), record.size());
  TABMPData10* data =
      MotionDataManager->GetData(&stream, static_cast<int32_t>(record.size() - 1), "Broken_Data");
  ASSERT_NE(data, nullptr);
  // An unreadable body still gives a data object in its initial state: one motion whose first
  // layer has four keys.
  EXPECT_EQ(data->MotionCount(), 1);
  EXPECT_EQ(data->Motions[0]->Layers[0]->KeyCount(), 4);
  // The stream stops just before the 0xEE byte, so nothing is read past the stated size.
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(record.size() - 1));
  EXPECT_EQ(MotionDataManager->Count(), 1);
  MotionDataManager->Release(data);
}

}  // namespace
}  // namespace kiv
