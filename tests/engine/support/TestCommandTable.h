// A command table a test fills at run time, laid out by the same code as
// the engine's compile-time tables.
#pragma once
#include <string_view>
#include <vector>

#include "engine/thread/KivCommandTable.h"

namespace kiv::test {

class TTestCommandTable {
 public:
  explicit TTestCommandTable(TCommandHandler other = nullptr) : other_(other) { Rebuild(); }
  TTestCommandTable(const TTestCommandTable&) = delete;
  TTestCommandTable& operator=(const TTestCommandTable&) = delete;

  // Adds a row, or gives the word's row the handler when it has one.
  void Add(std::string_view word, TCommandHandler handler);
  void Remove(std::string_view word);
  // Valid while this object lives; sees rows added later.
  const TCommandTable* Table() const { return &table_; }

 private:
  void Rebuild();

  std::vector<TCommandRow> rows_;
  std::vector<TCommandRow> slots_;
  TCommandHandler other_;
  TCommandTable table_;
};

}  // namespace kiv::test
