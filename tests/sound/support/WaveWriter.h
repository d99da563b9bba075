// RIFF/WAVE files written by the tests from the format description: chunks
// in any order, with any identifier and any claimed size, so that damaged
// and unusual files are as easy to make as ordinary ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::test {

inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

struct WaveChunk {
  std::string Id;  // four characters
  std::vector<uint8_t> Body;
  // The size written in the chunk header; -1: the body's size.
  int64_t ClaimedSize = -1;
};

// The body of a "fmt " chunk: PCM unless Tag says otherwise; Extra bytes of
// zeros follow the 16 bytes of the format.
inline std::vector<uint8_t> FmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1,
                                    size_t extra = 0) {
  std::vector<uint8_t> body;
  const uint32_t align = channels * bits / 8;
  PutU16(body, tag);
  PutU16(body, channels);
  PutU32(body, rate);
  PutU32(body, rate * align);
  PutU16(body, align);
  PutU16(body, bits);
  body.resize(body.size() + extra, 0);
  return body;
}

inline WaveChunk Fmt(uint16_t channels, uint32_t rate, uint16_t bits) {
  return {"fmt ", FmtBody(channels, rate, bits)};
}
inline WaveChunk Fact(uint32_t frames) {
  std::vector<uint8_t> body;
  PutU32(body, frames);
  return {"fact", body};
}
// A "LIST" chunk of tags as encoders write it; an odd size is followed by
// its pad byte.
inline WaveChunk List(size_t size = 27) {
  return {"LIST", std::vector<uint8_t>(size, 'x')};
}

// The chunks one after another, each followed by a pad byte when its body
// is of odd size (as RIFF lays them out).
inline std::vector<uint8_t> Chunks(const std::vector<WaveChunk>& chunks) {
  std::vector<uint8_t> out;
  for (const WaveChunk& c : chunks) {
    out.insert(out.end(), c.Id.begin(), c.Id.end());
    PutU32(out,
           c.ClaimedSize >= 0 ? static_cast<uint32_t>(c.ClaimedSize) : static_cast<uint32_t>(c.Body.size()));
    out.insert(out.end(), c.Body.begin(), c.Body.end());
    if (c.Body.size() % 2) out.push_back(0);
  }
  return out;
}

// A whole file: the "RIFF" header with Form, then the chunks.
inline std::vector<uint8_t> RiffFile(const std::vector<WaveChunk>& chunks, const std::string& riff = "RIFF",
                                     const std::string& form = "WAVE") {
  const std::vector<uint8_t> body = Chunks(chunks);
  std::vector<uint8_t> out(riff.begin(), riff.end());
  PutU32(out, static_cast<uint32_t>(body.size() + 4));
  out.insert(out.end(), form.begin(), form.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace kiv::test
