// Ogg files taken apart and put together again at the page level, to make
// damaged fixtures from good ones: pages cut away, granule positions that
// lie, links chained one after another.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "KivBuildPaths.h"

namespace kiv::test {

inline std::vector<uint8_t> ReadOggFixture(const std::string& name) {
  std::ifstream file(std::string(KIV_BUILD_DIR) + "/fixtures/ogg/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

// One page: its bytes, whole.
using OggPage = std::vector<uint8_t>;

// Splits at each 27-byte header that starts with "OggS"; byte 26 counts the lacing values, and
// their sum is the body size. It stops silently at the first bad capture pattern or truncated
// page, so trailing bytes after that are dropped.
inline std::vector<OggPage> SplitOggPages(const std::vector<uint8_t>& file) {
  std::vector<OggPage> pages;
  size_t at = 0;
  while (at + 27 <= file.size() && std::memcmp(&file[at], "OggS", 4) == 0) {
    const size_t segments = file[at + 26];
    if (at + 27 + segments > file.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += file[at + 27 + i];
    const size_t size = 27 + segments + body;
    if (at + size > file.size()) break;
    pages.emplace_back(file.begin() + at, file.begin() + at + size);
    at += size;
  }
  return pages;
}

// The Ogg page CRC-32: MSB first, polynomial 0x04C11DB7, initial value 0 and no final XOR. It is
// only valid when the checksum field (bytes 22–25) is zero.
inline uint32_t OggCrc(const OggPage& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Clears the checksum field before hashing, then stores the CRC little-endian, so any edited page
// passes the check again.
inline void SealOggPage(OggPage& page) {
  std::memset(&page[22], 0, 4);
  const uint32_t crc = OggCrc(page);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

inline int64_t OggGranule(const OggPage& page) {
  int64_t granule = 0;
  // Bytes 6–13 are little-endian, taken from the top byte down: for example, 0x10 at byte 6 and
  // 0x02 at byte 7 give 0x0210, which is 528.
  for (int i = 7; i >= 0; --i) granule = (granule << 8) | page[6 + i];
  return granule;
}

inline void SetOggGranule(OggPage& page, int64_t granule) {
  for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
  // Resealing after the write keeps a page with a false granule position from failing its
  // checksum.
  SealOggPage(page);
}

inline std::vector<uint8_t> JoinOggPages(const std::vector<OggPage>& pages) {
  std::vector<uint8_t> file;
  for (const OggPage& page : pages) file.insert(file.end(), page.begin(), page.end());
  return file;
}

}  // namespace kiv::test
