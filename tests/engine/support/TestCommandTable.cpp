/*
 * Keeps the rows a test adds and, after each change, lays them out again into freshly sized slots
 * with the engine's own layout code, then points table_ at those slots.
 */
#include "engine/support/TestCommandTable.h"

#include <algorithm>
#include <stdexcept>

namespace kiv::test {

void TTestCommandTable::Add(std::string_view word, TCommandHandler handler) {
  if (handler == nullptr) throw std::invalid_argument("a command needs a handler");
  const TCommandRow row(word, *handler);
  auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const TCommandRow& r) { return r.Code == row.Code; });
  if (it != rows_.end())
    *it = row;
  else
    rows_.push_back(row);
  Rebuild();
}

void TTestCommandTable::Remove(std::string_view word) {
  const int32_t code = CommandCode(word);
  std::erase_if(rows_, [&](const TCommandRow& r) { return r.Code == code; });
  Rebuild();
}

void TTestCommandTable::Rebuild() {
  slots_.assign(TCommandTable::Capacity(rows_.size()), TCommandRow());
  TCommandTable::Lay(rows_.data(), rows_.size(), slots_.data(), slots_.size());
  // table_ is reassigned in place, so a pointer from Table() taken earlier sees the new rows.
  table_ = TCommandTable(slots_.data(), slots_.size(), other_);
}

}  // namespace kiv::test
