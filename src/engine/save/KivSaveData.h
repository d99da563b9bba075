// One save file: a checked stream container holding a 1024-byte header (the
// save time, five description texts and a key block that tells whether the
// file was written under this game's CodeKey), a thumbnail stored as a
// 16-bit (5-5-5) BMP, and the data block (the game save stream of one script
// thread, compressed and scrambled as the header's two flags say).
//
// A TKivSaveData lives for one operation. Writing a file never loses the
// previous one: the whole file is built in memory and written beside the old
// one, which it replaces only once it is whole on the disk. Loading checks the
// container, the header, every size and the data block before answering true.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

class TARGB8888;
class TMemoryStream;
class TStream;

// The save time's parts, local time.
struct TSaveTimeParts {
  int32_t Year = 1899;
  int32_t Month = 12;
  int32_t Day = 30;
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
  int32_t Millisecond = 0;
};

// A save time: days since 30 December 1899, the fraction the time of day.
double EncodeSaveTime(const TSaveTimeParts& parts);
// The parts of a save time; a value beyond the years 1..9999 (or not a
// number) gives the parts of day 0.
TSaveTimeParts DecodeSaveTime(double time);
// The local time now as a save time.
double SaveTimeNow();

class TKivSaveData {
 public:
  static constexpr size_t kHeaderSize = 1024;
  static constexpr std::string_view kMagic = "KIVSAVE110";
  // The text the key block holds, scrambled with the seed.
  static constexpr std::string_view kKeyText = "k3pz7rmd0xq4vt9wn2hb6ylc8fsa5ju1";
  // Header fields.
  static constexpr TRecordField kMagicField{0, 16};
  static constexpr TRecordU8 kScrambledFlag{16};
  static constexpr TRecordU8 kCompressedFlag{17};
  static constexpr TRecordField kSaveTimeField{18, 8};
  static constexpr TRecordText kTextFields[5] = {{26, 128}, {154, 128}, {282, 128}, {410, 128}, {538, 128}};
  static constexpr TRecordField kKeyBlockField{666, 32};
  static constexpr TRecordZero kReservedField{698, 326};
  // Text 5 keeps this many characters of the text it is given.
  static constexpr int32_t kText5Characters = 30;
  // The largest thumbnail a file may hold (a 16-bit picture of 4096 x 4096
  // and its headers); a larger stated size is a damaged file.
  static constexpr uint32_t kMaxThumbnailSize = 4096u * 4096u * 2u + 1024u;

  explicit TKivSaveData(uint32_t seed);
  ~TKivSaveData();
  TKivSaveData(const TKivSaveData&) = delete;
  TKivSaveData& operator=(const TKivSaveData&) = delete;

  // An empty header, no thumbnail, no data.
  void Clear();

  // A new header: magic, both flags 0, the save time now, texts 1 to 4 and
  // the first 30 characters of text 5, each cut to 127 bytes at a character
  // boundary.
  void SetHeader(std::string_view text1, std::string_view text2, std::string_view text3,
                 std::string_view text4, std::string_view text5);
  // Texts 1..5 of the header; SetText replaces one (cut as SetHeader cuts).
  std::string Text(int index) const;
  void SetText(int index, std::string_view text);
  double SaveTime() const;
  void SetSaveTime(double time);
  bool Scrambled() const { return header_.Get(kScrambledFlag) == 1; }
  bool Compressed() const { return header_.Get(kCompressedFlag) == 1; }
  const TFixedRecord& Header() const { return header_; }

  // The data becomes a copy of the whole stream, or the stream itself.
  void SetData(const TMemoryStream& stream);
  void SetData(TMemoryStream&& stream);
  // The data block as loaded (expanded and unscrambled); nullptr when none.
  TMemoryStream* Data() const { return data_.get(); }
  // The thumbnail becomes a copy of the image (nullptr or an empty image:
  // none).
  void SetThumbnail(const TARGB8888* image);
  const TARGB8888* Thumbnail() const { return thumbnail_.get(); }

  // Writes the whole file at Dest's position; false without a destination
  // or without data, or when Dest takes fewer bytes.
  bool SaveToStream(TStream* dest, bool scramble, bool compress);
  // Writes the file at a game path through a temporary file in the same
  // folder, renamed over the old file once it is whole on the disk; false,
  // with the old file unchanged, when it cannot be written.
  bool SaveToFile(std::string_view fileName, bool scramble, bool compress);
  // Reads a file from Source's position. False for a wrong container, magic
  // or key block, a size beyond what remains, a thumbnail that does not
  // decode (when asked for) or a data block that does not expand (when
  // asked for); this object is then empty.
  bool LoadFromStream(TStream* source, bool loadThumbnail, bool loadData);
  // False when the file is missing; else LoadFromStream on its bytes.
  bool LoadFromFile(std::string_view fileName, bool loadThumbnail, bool loadData);
  // Unscrambles the header's key block in place and compares its text (up
  // to its first zero byte) with the key text.
  bool CheckKeyBlock();

  // The bytes of the thumbnail as the file stores it (a BMP of 16 bits per
  // pixel, 5-5-5); empty for an empty image.
  static std::string EncodeThumbnail(const TARGB8888& image);

 private:
  bool LoadPayload(TMemoryStream& payload, bool loadThumbnail, bool loadData);

  std::unique_ptr<TARGB8888> thumbnail_;
  std::unique_ptr<TMemoryStream> data_;
  uint32_t seed_;
  TFixedRecord header_{kHeaderSize};
};

}  // namespace kiv
