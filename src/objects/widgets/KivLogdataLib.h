// The message log: the last 256 pages that message windows committed, each
// with its speaker and the voice played with it, in a ring addressed by age
// (0 = the newest). The log screen shows them, scripts add and read entries,
// and a saved game carries the whole ring. The unit also answers which voice
// group a speaker belongs to.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class TMemoryStream;
class TStream;

// The voice group 0..31 of a speaker: the first group whose speaker list in
// the settings holds the name (letter case ignored) or "*"; 31 when none
// does.
int32_t FindVoiceGroup(std::string_view SpeakerName);

class TKivLogData {
 public:
  static constexpr int32_t kEntryCount = 256;
  // The longest text a saved entry keeps (a WordString's limit).
  static constexpr size_t kMaxSavedText = 65535;

  TKivLogData() { Clear(); }
  virtual ~TKivLogData() = default;
  TKivLogData(const TKivLogData&) = delete;
  TKivLogData& operator=(const TKivLogData&) = delete;

  // Empties every slot (volume 255, numbers 0) and the count; the write
  // index stays, so the next entry goes after the last one used.
  virtual void Clear();
  // Stores one page; nothing for an empty text. Trailing line-break tags
  // ("[n]", "[np,..]", "[nn..]", "[nnp..]") are cut off the text.
  void Add(std::string_view Text, std::string_view SpeakerName, std::string_view VoiceFile, int32_t Seek,
           int32_t SilenceLevel, int32_t Volume, int32_t Agc);

  int32_t Count() const { return count_; }
  int32_t WriteIndex() const { return writeIndex_; }
  // The slot of the entry of age N, or -1 when there is none.
  int32_t EntryIndex(int32_t N) const;
  // Out-of-range ages give empty texts and 0.
  std::string GetName(int32_t N) const;
  std::string GetText(int32_t N) const;
  std::string GetVoice(int32_t N) const;
  int32_t GetSeek(int32_t N) const;
  int32_t GetSilenceLevel(int32_t N) const;
  int32_t GetVolume(int32_t N) const;
  int32_t GetAgc(int32_t N) const;
  // The text as it reads on screen: tags dropped, except the text a "lim",
  // "pc", "pr" or "rb" tag shows.
  std::string GetPlainText(int32_t N) const;

  // The count, the write index, then the 256 slots in order. Texts longer
  // than a saved text holds are cut at a character boundary.
  void SaveToStream(TStream* Stream) const;
  // False, and the log left as it was, when the stream ends early or claims
  // a count above 256 or a write index outside the ring.
  bool LoadFromStream(TStream* Stream);
  // Takes the other log's entries, count and write index (a log just read
  // apart from this one); the other is left with these.
  void TakeOver(TKivLogData& other);

 private:
  // LoadFromStream for a block read in place from a memory stream; false,
  // with the log and the stream unchanged, when it does not read whole.
  bool LoadFromMemory(TMemoryStream& Stream);
  struct TEntry {
    std::string Name, Text, Voice;
    int32_t Seek = 0, SilenceLevel = 0, Volume = 255, Agc = 0;
  };
  const TEntry* Entry(int32_t N) const;
  // The four numbers that follow an entry's texts in a block, u32 each:
  // silence level, seek, volume and gain control.
  static constexpr size_t kEntryNumbersSize = 16;
  static void PutEntryNumbers(uint8_t* At, const TEntry& E);
  static void GetEntryNumbers(const uint8_t* At, TEntry& E);

  std::array<TEntry, kEntryCount> entries_;
  int32_t count_ = 0;
  int32_t writeIndex_ = 0;
};

}  // namespace kiv
