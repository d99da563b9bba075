/*
 * Builds and reads the bytes of one save file, and converts save times to and from calendar parts,
 * counting days since 30 December 1899 with the time of day as the fraction. TKivSaveData keeps a
 * 1024-byte header record, an optional thumbnail and a data stream. SaveToStream lays out the
 * header, the thumbnail BMP and the data (compressed and scrambled if asked) in a memory payload,
 * then wraps it with WriteCheckedStream. LoadFromStream unwraps the payload with
 * ReadCheckedStream, and LoadPayload undoes each step, checking the magic and key block before it
 * trusts any size.
 */
#include "engine/save/KivSaveData.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>

#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_CheckedStream.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/files.h"

namespace kiv {

// Each header field starts where the one before ends, from byte 0 to byte 1024, and the compiler
// checks this.
static_assert(RecordLayoutTiles(TKivSaveData::kHeaderSize,
                                {TKivSaveData::kMagicField, TKivSaveData::kScrambledFlag,
                                 TKivSaveData::kCompressedFlag, TKivSaveData::kSaveTimeField,
                                 TKivSaveData::kTextFields[0], TKivSaveData::kTextFields[1],
                                 TKivSaveData::kTextFields[2], TKivSaveData::kTextFields[3],
                                 TKivSaveData::kTextFields[4], TKivSaveData::kKeyBlockField,
                                 TKivSaveData::kReservedField}));

namespace {

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March so that the leap day ends a year, and an era is 400 years of
  // 146097 days. Example: 1 January 1970 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and
  // 584388 + 135080 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// This is the inverse of DaysFromCivil. It finds the era, the year in it and the day of the
// March-based year, then the month and day. January and February belong to the next calendar year,
// hence the +1.
void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int32_t>(yoe + era * 400 + (month <= 2));
}

// This is day 0 of a save time, −25569 days from 1970.
const int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

constexpr uint32_t kBmpHeaderSize = 14 + 40;

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

double EncodeSaveTime(const TSaveTimeParts& p) {
  // Example: 1 January 1900 at 12:00 is 2 days after day 0 plus half a day, which gives 2.5.
  const int64_t days = DaysFromCivil(p.Year, p.Month, p.Day) - kEpochDays;
  const double ms = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond;
  return static_cast<double>(days) + ms / 86400000.0;
}

TSaveTimeParts DecodeSaveTime(double time) {
  TSaveTimeParts parts;
  // Years 1..9999 lie within these day numbers.
  if (!(time >= -693593.0 && time < 2958466.0)) time = 0;
  // Floor rather than truncation: −0.25 gives day −1 with a fraction of 0.75, which is 18:00 on 29
  // December 1899.
  double whole = std::floor(time);
  // Milliseconds of the day, rounded; a value that rounds to the next day
  // belongs to it.
  int64_t ms = std::llround((time - whole) * 86400000.0);
  // Example: 0.99999999999 rounds to 86400000 ms, so it reads as 00:00:00.000 on 31 December 1899.
  if (ms >= 86400000) {
    // The last day of year 9999 keeps its last millisecond rather than
    // rounding into a year 10000 that no date shows.
    if (whole + 1 >= 2958466.0) {
      ms = 86399999;
    } else {
      ms -= 86400000;
      whole += 1;
    }
  }
  CivilFromDays(static_cast<int64_t>(whole) + kEpochDays, parts.Year, parts.Month, parts.Day);
  // Example: 45296789 ms gives 12 h, 754 min % 60 = 34, 45296 s % 60 = 56 and 789 ms.
  parts.Hour = static_cast<int32_t>(ms / 3600000);
  parts.Minute = static_cast<int32_t>(ms / 60000 % 60);
  parts.Second = static_cast<int32_t>(ms / 1000 % 60);
  parts.Millisecond = static_cast<int32_t>(ms % 1000);
  return parts;
}

double SaveTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  TSaveTimeParts parts;
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  parts.Second = local.tm_sec;
  // The milliseconds come from the same instant as the calendar seconds, so both parts describe
  // one moment.
  parts.Millisecond = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeSaveTime(parts);
}

TKivSaveData::TKivSaveData(uint32_t seed) : seed_(seed) {}

TKivSaveData::~TKivSaveData() = default;

void TKivSaveData::Clear() {
  thumbnail_.reset();
  data_.reset();
  TRecordWriter(header_.Bytes()).Clear();
}

void TKivSaveData::SetHeader(std::string_view text1, std::string_view text2, std::string_view text3,
                             std::string_view text4, std::string_view text5) {
  TRecordWriter(header_.Bytes()).Clear();
  // The magic is shorter than its 16-byte field, and the bytes after it stay zero from the clear,
  // which the strnlen comparison in LoadPayload needs.
  std::memcpy(header_.Bytes().data() + kMagicField.Offset, kMagic.data(), kMagic.size());
  SetSaveTime(SaveTimeNow());
  SetText(1, text1);
  SetText(2, text2);
  SetText(3, text3);
  SetText(4, text4);
  SetText(5, text5);
}

std::string TKivSaveData::Text(int index) const {
  if (index < 1 || index > 5) return {};
  return header_.Get(kTextFields[index - 1]);
}

void TKivSaveData::SetText(int index, std::string_view text) {
  if (index < 1 || index > 5) return;
  // The record writer cuts at the last whole character within the field.
  if (index == 5) text = SjisCopyView(text, 1, kText5Characters);
  header_.Put(kTextFields[index - 1], text);
}

double TKivSaveData::SaveTime() const {
  uint64_t bits = 0;
  const uint8_t* at = header_.Bytes().data() + kSaveTimeField.Offset;
  // The eight bytes are little-endian whatever the host's order: byte 7 is shifted in first and
  // byte 0 last. Then memcpy moves the bits into the double.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
  double time;
  std::memcpy(&time, &bits, sizeof(time));
  return time;
}

void TKivSaveData::SetSaveTime(double time) {
  uint64_t bits;
  std::memcpy(&bits, &time, sizeof(bits));
  uint8_t* at = header_.Bytes().data() + kSaveTimeField.Offset;
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void TKivSaveData::SetData(const TMemoryStream& stream) {
  data_ = std::make_unique<TMemoryStream>(stream.Bytes());
}

void TKivSaveData::SetData(TMemoryStream&& stream) {
  data_ = std::make_unique<TMemoryStream>(std::move(stream));
  data_->Rewind();
}

void TKivSaveData::SetThumbnail(const TARGB8888* image) {
  // The old thumbnail is reset first, so a null or empty image leaves no thumbnail rather than the
  // previous one.
  thumbnail_.reset();
  if (!image || image->Empty()) return;
  thumbnail_ = std::make_unique<TARGB8888>();
  thumbnail_->Assign(image);
}

std::string TKivSaveData::EncodeThumbnail(const TARGB8888& image) {
  std::string out;
  if (image.Empty()) return out;
  const uint32_t width = static_cast<uint32_t>(image.Width());
  const uint32_t height = static_cast<uint32_t>(image.Height());
  // Each pixel takes two bytes and each row is padded to a multiple of four: width 3 needs 6 bytes
  // and takes 8, 2 of them zero.
  const uint32_t rowBytes = (width * 2 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * height;
  out.reserve(kBmpHeaderSize + pixelBytes);
  // File header.
  out += "BM";
  Put32(out, kBmpHeaderSize + pixelBytes);
  Put32(out, 0);
  Put32(out, kBmpHeaderSize);
  // Info header: 16 bits per pixel without bit fields is 5-5-5.
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // positive: rows bottom to top
  Put16(out, 1);
  Put16(out, 16);
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int32_t y = static_cast<int32_t>(height) - 1; y >= 0; --y) {
    const uint32_t* row = image.ScanLine(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      // Keeps the top five bits of red, green and blue and drops alpha: 0xFFFF8000 gives 0x7C00 |
      // 0x0200 | 0 = 0x7E00.
      Put16(out, ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
    }
    out.append(rowBytes - width * 2, '\0');
  }
  return out;
}

bool TKivSaveData::SaveToStream(TStream* dest, bool scramble, bool compress) {
  if (!dest || !data_) return false;
  try {
    // The flags go into the header before it is written, so a loader knows which steps to undo.
    header_.Put(kScrambledFlag, scramble ? 1 : 0);
    header_.Put(kCompressedFlag, compress ? 1 : 0);
    uint8_t* key = header_.Bytes().data() + kKeyBlockField.Offset;
    std::memcpy(key, kKeyText.data(), kKeyText.size());
    // The key block holds the key text scrambled with seed_. With another seed the unscrambled
    // text differs and CheckKeyBlock fails.
    ScrambleBuffer(key, kKeyBlockField.Size, false, seed_);

    TMemoryStream payload;
    std::string thumbnail = thumbnail_ ? EncodeThumbnail(*thumbnail_) : std::string();
    payload.Reserve(kHeaderSize + 8 + thumbnail.size() + static_cast<size_t>(data_->Size()));
    if (!header_.WriteTo(payload)) return false;
    if (!payload.WriteU32(static_cast<uint32_t>(thumbnail.size())) || !payload.WriteBytes(thumbnail))
      return false;

    // The data is read in place; only its compressed or plain copy is
    // scrambled.
    auto block = compress ? BytePairCompressBytes(data_->Memory(), data_->Bytes().size())
                          : std::make_unique<TMemoryStream>(data_->Bytes());
    if (!block) return false;
    if (scramble) ScrambleBuffer(block->Memory(), static_cast<size_t>(block->Size()), false, seed_);
    // The size is stored in 32 bits, so a larger block cannot be described.
    if (block->Size() > static_cast<int64_t>(UINT32_MAX)) return false;
    if (!payload.WriteU32(static_cast<uint32_t>(block->Size()))) return false;
    if (payload.Write(block->Memory(), static_cast<size_t>(block->Size())) !=
        static_cast<size_t>(block->Size()))
      return false;
    // The whole payload is built before anything reaches dest, so a failure in any earlier step
    // leaves dest untouched.
    return WriteCheckedStream(&payload, dest);
  } catch (const std::exception&) {
    return false;
  }
}

bool TKivSaveData::SaveToFile(std::string_view fileName, bool scramble, bool compress) {
  TMemoryStream file;
  if (!SaveToStream(&file, scramble, compress)) return false;
  const auto& bytes = file.Bytes();
  const bool written = platform::WriteGameFileAtomic(
      fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  platform::FlushPathCache();
  return written;
}

bool TKivSaveData::CheckKeyBlock() {
  uint8_t* key = header_.Bytes().data() + kKeyBlockField.Offset;
  // Unscrambles in place, so the key text appears only on a block still scrambled, as after the
  // header's ReadFrom or after SaveToStream.
  ScrambleBuffer(key, kKeyBlockField.Size, true, seed_);
  const char* text = reinterpret_cast<const char*>(key);
  // strnlen stops at the first zero or after 32 bytes, so a block with no zero byte is compared
  // whole.
  return std::string_view(text, strnlen(text, kKeyBlockField.Size)) == kKeyText;
}

bool TKivSaveData::LoadPayload(TMemoryStream& payload, bool loadThumbnail, bool loadData) {
  // The magic and key block are checked before any size is read, so a file with another magic or
  // written with another seed is refused first.
  if (!header_.ReadFrom(payload)) return false;
  const char* magic = reinterpret_cast<const char*>(header_.Bytes().data());
  if (std::string_view(magic, strnlen(magic, kMagicField.Size)) != kMagic) return false;
  if (!CheckKeyBlock()) return false;

  uint32_t thumbnailSize = 0;
  if (!payload.ReadU32(thumbnailSize)) return false;
  // A stated size beyond the remaining bytes or beyond kMaxThumbnailSize is refused before any
  // picture stream is made.
  if (thumbnailSize > payload.Remaining() || thumbnailSize > kMaxThumbnailSize) return false;
  const int64_t thumbnailEnd = payload.Position() + thumbnailSize;
  if (loadThumbnail && thumbnailSize >= 1) {
    // The picture is decoded from its own bytes only.
    TMemoryStream picture(payload.Memory() + payload.Position(), thumbnailSize);
    std::unique_ptr<TBitmap> bitmap = image_files::DecodeBmp(picture);
    if (!bitmap) return false;
    thumbnail_ = std::make_unique<TARGB8888>();
    thumbnail_->AssignBitmap(bitmap.get());
  }
  // The position moves past the thumbnail whether or not it was decoded, so the data size is read
  // from the same place in both cases.
  payload.SetPosition(thumbnailEnd);

  uint32_t dataSize = 0;
  if (!payload.ReadU32(dataSize)) return false;
  if (dataSize > payload.Remaining()) return false;
  if (loadData) {
    auto block = std::make_unique<TMemoryStream>(payload.Memory() + payload.Position(), dataSize);
    // The saving order is reversed: unscramble first, then expand.
    if (Scrambled()) ScrambleBuffer(block->Memory(), dataSize, true, seed_);
    if (Compressed()) block = BytePairPackStream(std::move(block), true);
    if (!block) return false;
    block->Rewind();
    data_ = std::move(block);
  }
  return true;
}

bool TKivSaveData::LoadFromStream(TStream* source, bool loadThumbnail, bool loadData) {
  // The object is cleared first so a load never mixes with earlier contents, and again on failure
  // so a partly read header or thumbnail does not remain.
  Clear();
  bool loaded = false;
  try {
    std::unique_ptr<TMemoryStream> payload = ReadCheckedStream(source);
    loaded = payload && LoadPayload(*payload, loadThumbnail, loadData);
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) Clear();
  return loaded;
}

bool TKivSaveData::LoadFromFile(std::string_view fileName, bool loadThumbnail, bool loadData) {
  std::string bytes;
  // A file that cannot be read leaves the object empty, as a failed load does.
  if (!platform::ReadGameFile(fileName, bytes)) {
    Clear();
    return false;
  }
  TMemoryStream file(bytes.data(), bytes.size());
  bytes.clear();
  bytes.shrink_to_fit();
  return LoadFromStream(&file, loadThumbnail, loadData);
}

}  // namespace kiv
