/*
 * Keeps each key's number as four bytes in a hash table. A missing key reads as -1, so an unforced
 * store of a negative value is always refused.
 */
#include "objects/input/KivLabelLog.h"

#include <algorithm>
#include <atomic>

#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

void TLabelLog::Renew() {
  static std::atomic<uint64_t> last{0};
  // Relaxed order suffices here, because only the uniqueness of the number matters.
  serial_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool TLabelLog::SetValue(std::string_view key, int32_t value, bool force) {
  if (force)
    Renew();
  else if (value <= GetValue(key))
    return false;
  uint8_t bytes[4];
  PutU32(bytes, static_cast<uint32_t>(value));
  return table_.Add(key, bytes, sizeof bytes);
}

int32_t TLabelLog::GetValue(std::string_view key) {
  uint8_t bytes[4];
  if (!table_.Read(key, bytes, sizeof bytes)) return -1;
  return static_cast<int32_t>(GetU32(bytes));
}

bool TLabelLog::LoadFromStream(TStream& stream) {
  Renew();
  try {
    if (table_.LoadFromStream(&stream)) return true;
  } catch (const EHashTableError&) {
  }
  // Reached both when the load answers false and when it throws EHashTableError.
  table_.Clear();
  return false;
}

bool TLabelLog::SaveToStream(TStream& stream) const {
  return table_.SaveToStream(&stream);
}

bool CountFileUse(TLabelLog& log, std::string_view path, const std::vector<std::string>& prefixes) {
  const std::string lower = SjisLowerCase(path);
  if (lower.starts_with("system\\") || lower.starts_with("$$$")) return false;
  const bool listed = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
    return !prefix.empty() && SjisPos(SjisLowerCase(prefix), lower) > 0;
  });
  if (!listed) return false;
  // A missing key gives -1 + 1 = 0, which max raises to 1. At 16777215 the count stays put, and
  // SetValue refuses it as not larger, answering false. Working in int64 keeps a stored INT32_MAX
  // from overflowing.
  const int64_t count =
      std::min<int64_t>(std::max<int64_t>(int64_t{log.GetValue(path)} + 1, 1), kMaxFileUseCount);
  return log.SetValue(path, static_cast<int32_t>(count), false);
}

}  // namespace kiv
