#include "objects/widgets/KivLogdataLib.h"

#include <memory>
#include <utility>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_FixedRecord.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "objects/widgets/MessageTokens.h"

namespace kiv {

int32_t FindVoiceGroup(std::string_view SpeakerName) {
  const std::string name = SjisLocaleLowerCase(SpeakerName);
  for (int32_t g = 0; g < kVoiceGroupCount; ++g)
    for (const std::string& item : SystemSettings.ActorNames[size_t(g)])
      if (item == "*" || SjisLocaleLowerCase(item) == name) return g;
  return kVoiceGroupCount - 1;
}

void TKivLogData::Clear() {
  for (TEntry& e : entries_) e = TEntry();
  count_ = 0;
}

namespace {

// Whether a block's count and write place fit the log.
bool BlockHeadFits(uint32_t Count, uint32_t WriteIndex) {
  return Count <= uint32_t(TKivLogData::kEntryCount) && WriteIndex < uint32_t(TKivLogData::kEntryCount);
}

// The text without its trailing line-break tags ("n", "np", "nn", "nnp":
// every tag whose name starts with "n"). The text is read character by
// character: the trail byte of a two-byte character ("ー" is 0x81 0x5B) is
// never taken for a bracket.
std::string_view CutTrailingLineBreaks(std::string_view Text) {
  for (;;) {
    // The last character, and the last "[" before it.
    size_t open = std::string_view::npos, last = std::string_view::npos;
    for (size_t i = 0; i < Text.size();) {
      const size_t size = SjisCharSize(Text, i);
      if (last != std::string_view::npos && Text[last] == '[' && SjisCharSize(Text, last) == 1) open = last;
      last = i;
      i += size;
    }
    if (Text.size() < 2 || last == std::string_view::npos || Text[last] != ']' || last + 1 != Text.size() ||
        open == std::string_view::npos || Text[open + 1] != 'n')
      return Text;
    Text = Text.substr(0, open);
  }
}

}  // namespace

void TKivLogData::Add(std::string_view Text, std::string_view SpeakerName, std::string_view VoiceFile,
                      int32_t Seek, int32_t SilenceLevel, int32_t Volume, int32_t Agc) {
  if (Text.empty()) return;
  TEntry& e = entries_[size_t(writeIndex_)];
  e.Name = SpeakerName;
  e.Voice = VoiceFile;
  e.Seek = Seek;
  e.SilenceLevel = SilenceLevel;
  e.Volume = Volume;
  e.Agc = Agc;
  e.Text = CutTrailingLineBreaks(Text);
  writeIndex_ = (writeIndex_ + 1) % kEntryCount;
  if (count_ < kEntryCount) ++count_;
}

int32_t TKivLogData::EntryIndex(int32_t N) const {
  if (N < 0 || N >= count_) return -1;
  const int32_t slot = writeIndex_ - 1 - N;
  return slot < 0 ? slot + kEntryCount : slot;
}

const TKivLogData::TEntry* TKivLogData::Entry(int32_t N) const {
  const int32_t slot = EntryIndex(N);
  return slot < 0 ? nullptr : &entries_[size_t(slot)];
}

std::string TKivLogData::GetName(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Name : std::string();
}
std::string TKivLogData::GetText(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Text : std::string();
}
std::string TKivLogData::GetVoice(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Voice : std::string();
}
int32_t TKivLogData::GetSeek(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Seek : 0;
}
int32_t TKivLogData::GetSilenceLevel(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->SilenceLevel : 0;
}
int32_t TKivLogData::GetVolume(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Volume : 0;
}
int32_t TKivLogData::GetAgc(int32_t N) const {
  const TEntry* e = Entry(N);
  return e ? e->Agc : 0;
}

std::string TKivLogData::GetPlainText(int32_t N) const {
  const std::string text = GetText(N);
  std::string plain;
  for (size_t pos = 0; pos < text.size();) {
    const std::string_view token = NextMessageToken(text, pos, false);
    pos += token.size();
    if (!IsTagToken(token)) {
      plain += token;
      continue;
    }
    const std::vector<std::string> fields = TagFields(token);
    const std::string name = SjisLowerCase(fields[0]);
    if (name == "lim" && fields.size() == 3)
      plain += SjisCopy(fields[2], 1, TagInteger(fields[1], 0));
    else if ((name == "pc" || name == "pr") && fields.size() == 2)
      plain += fields[1];
    else if (name == "rb" && fields.size() == 3)
      plain += fields[1];
  }
  return plain;
}

namespace {

// A text as a saved entry holds it: cut at a character boundary to what a
// WordString can carry.
bool WriteText(TStream* Stream, const std::string& Text) {
  if (Text.size() <= TKivLogData::kMaxSavedText) return WriteWordStringToStream(Stream, Text);
  return WriteWordStringToStream(Stream, std::string(FitRecordText(Text, TKivLogData::kMaxSavedText)));
}

}  // namespace

void TKivLogData::PutEntryNumbers(uint8_t* At, const TEntry& E) {
  PutU32(At, static_cast<uint32_t>(E.SilenceLevel));
  PutU32(At + 4, static_cast<uint32_t>(E.Seek));
  PutU32(At + 8, static_cast<uint32_t>(E.Volume));
  PutU32(At + 12, static_cast<uint32_t>(E.Agc));
}

void TKivLogData::GetEntryNumbers(const uint8_t* At, TEntry& E) {
  E.SilenceLevel = static_cast<int32_t>(GetU32(At));
  E.Seek = static_cast<int32_t>(GetU32(At + 4));
  E.Volume = static_cast<int32_t>(GetU32(At + 8));
  E.Agc = static_cast<int32_t>(GetU32(At + 12));
}

void TKivLogData::SaveToStream(TStream* Stream) const {
  if (!Stream) return;
  // Entries whose texts are short are gathered into one buffer and written
  // a few kilobytes at a time; an entry with a long text is written field
  // by field after what was gathered. The bytes are the same either way.
  constexpr size_t kShortText = 512;
  constexpr size_t kFlushAt = 8192;
  std::vector<uint8_t> gathered(kFlushAt + 3 * (kShortText + 2) + kEntryNumbersSize);
  PutU32(gathered.data(), static_cast<uint32_t>(count_));
  PutU32(gathered.data() + 4, static_cast<uint32_t>(writeIndex_));
  size_t size = 8;
  const auto flush = [&] {
    if (size > 0) Stream->Write(gathered.data(), size);
    size = 0;
  };
  for (const TEntry& e : entries_) {
    if (e.Name.size() <= kShortText && e.Text.size() <= kShortText && e.Voice.size() <= kShortText) {
      uint8_t* at = gathered.data() + size;
      at += PutWordString(at, e.Name);
      at += PutWordString(at, e.Text);
      at += PutWordString(at, e.Voice);
      PutEntryNumbers(at, e);
      size = size_t(at + kEntryNumbersSize - gathered.data());
      if (size >= kFlushAt) flush();
      continue;
    }
    flush();
    WriteText(Stream, e.Name);
    WriteText(Stream, e.Text);
    WriteText(Stream, e.Voice);
    Stream->WriteI32(e.SilenceLevel);
    Stream->WriteI32(e.Seek);
    Stream->WriteI32(e.Volume);
    Stream->WriteI32(e.Agc);
  }
  flush();
}

void TKivLogData::TakeOver(TKivLogData& other) {
  entries_.swap(other.entries_);
  std::swap(count_, other.count_);
  std::swap(writeIndex_, other.writeIndex_);
}

namespace {

// Reads a WordString at At inside [At, End) into Text and moves At past it;
// false when it does not fit.
bool TakeWordString(const uint8_t*& At, const uint8_t* End, std::string& Text) {
  if (End - At < 2) return false;
  const size_t length = GetU16(At);
  if (size_t(End - At - 2) < length) return false;
  Text.assign(reinterpret_cast<const char*>(At + 2), length);
  At += 2 + length;
  return true;
}

}  // namespace

bool TKivLogData::LoadFromMemory(TMemoryStream& Stream) {
  const uint8_t* at = Stream.Memory() + Stream.Position();
  const uint8_t* const end = Stream.Memory() + Stream.Size();
  if (Stream.Position() > Stream.Size() || end - at < 8) return false;
  const uint32_t count = GetU32(at), writeIndex = GetU32(at + 4);
  at += 8;
  if (!BlockHeadFits(count, writeIndex)) return false;
  auto loaded = std::make_unique<std::array<TEntry, kEntryCount>>();
  for (TEntry& e : *loaded) {
    if (!TakeWordString(at, end, e.Name) || !TakeWordString(at, end, e.Text) || !TakeWordString(at, end, e.Voice) ||
        size_t(end - at) < kEntryNumbersSize)
      return false;
    GetEntryNumbers(at, e);
    at += kEntryNumbersSize;
  }
  Stream.SetPosition(at - Stream.Memory());
  entries_ = std::move(*loaded);
  count_ = static_cast<int32_t>(count);
  writeIndex_ = static_cast<int32_t>(writeIndex);
  return true;
}

bool TKivLogData::LoadFromStream(TStream* Stream) {
  if (!Stream) return false;
  // A block in memory (a save being loaded) is read in place. A block that
  // does not read whole there is read again through the stream, which then
  // stops where a field-by-field read stops.
  if (auto* memory = dynamic_cast<TMemoryStream*>(Stream); memory && LoadFromMemory(*memory)) return true;
  uint32_t count = 0, writeIndex = 0;
  if (!Stream->ReadU32(count) || !Stream->ReadU32(writeIndex)) return false;
  if (!BlockHeadFits(count, writeIndex)) return false;
  // Read into a copy: the log changes only when the whole block is there.
  auto loaded = std::make_unique<std::array<TEntry, kEntryCount>>();
  for (TEntry& e : *loaded) {
    // The four numbers after the texts are read in one piece.
    uint8_t numbers[kEntryNumbersSize];
    if (!ReadWordStringFromStream(Stream, e.Name) || !ReadWordStringFromStream(Stream, e.Text) ||
        !ReadWordStringFromStream(Stream, e.Voice) || Stream->Read(numbers, sizeof numbers) != sizeof numbers)
      return false;
    GetEntryNumbers(numbers, e);
  }
  entries_ = std::move(*loaded);
  count_ = static_cast<int32_t>(count);
  writeIndex_ = static_cast<int32_t>(writeIndex);
  return true;
}

}  // namespace kiv
