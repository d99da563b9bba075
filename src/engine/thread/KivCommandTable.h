// Command tables: how a statement finds the code that carries it out.
//
// The dispatcher packs a statement's command word into a 32-bit code and
// looks it up, in a fixed order, in the tables of the statement groups
// (block statements, jumps, label lines, general statements) and then in
// the chain of tables of each scope object's type. A handler is a free function that
// gets one context: the thread, the object (for an object command), the
// code, the statement's pieces and whether it took the statement.
//
// An object type names an ordered chain of tables (TCommandChain): the
// command goes to each table in turn and the first handler that takes it
// wins. A handler declines a command by clearing `Taken`; the command then
// goes on to the next table of the chain, and when no table takes it the
// dispatcher reports it as undefined, once for the object.
//
// A table is a small open-addressed hash of (code, handler) rows, laid out
// once at compile time from a plain list of rows:
//
//   namespace {
//   void Exit(TCommandContext& context) { ... }
//   constexpr TCommandRow kRows[] = {
//       {"e", Exit},
//   };
//   }  // namespace
//   extern constinit const TCommandTable kSysCommands = CommandTable<kRows>();
//
// A word that does not pack into a code (longer than four characters,
// empty, outside ASCII) or a word given twice stops the compilation.
// Adding a command is one row and one handler in its type's file; a type's
// chain is part of its row in the object-type registry
// (commands/KivCommandSets.cpp).
//
// This header is all a command file needs to define its table; it does not
// pull in the script thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TKivObjectDataCustom;
class TKivScript;
struct TParsedStatement;

struct TCommandContext {
  TKivScript& Thread;  // the running thread
  // The scope object the command is applied to; nullptr for a statement.
  TKivObjectDataCustom* Object;
  int32_t Code;
  // Piece 0 is the command word, argument k is piece k; at least nine.
  const std::vector<std::string>& Args;
  // Set before the handler runs; a handler that finds it does not know the
  // statement after all clears it, and the statement goes on as untaken.
  bool Taken = true;
  // The statement the arguments belong to, which keeps their parsed forms
  // (TKivScript::EvaluateArgument); null when a handler is called directly.
  const TParsedStatement* Statement = nullptr;

  // The statement when it keeps the parsed forms of these very arguments
  // (a line of the script, kept by the statement cache); null otherwise.
  // Inline in KivScriptLib.h, where the statement is known.
  inline const TParsedStatement* KeptStatement() const;
};

using TCommandHandler = void (*)(TCommandContext& context);

// The code of a command word as `PackCommand` makes it, for the
// words of the tables (ASCII): lower-cased, without "\" and characters at or
// below the space, up to four characters first-lowest; -1 for a longer
// word, 0 for none.
constexpr int32_t CommandCode(std::string_view word) {
  uint32_t code = 0;
  int count = 0;
  for (const char c : word) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte <= ' ') continue;
    if (count == 4) return -1;
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + ('a' - 'A'));
    code |= uint32_t{byte} << (8 * count);
    ++count;
  }
  return static_cast<int32_t>(code);
}

struct TCommandRow {
  constexpr TCommandRow() = default;
  // From the word as scripts write it and its handler function (never
  // null: a row is made from a function, not from a pointer). Table words
  // are ASCII, where packing at compile time agrees with the script's own
  // lower-casing.
  constexpr TCommandRow(std::string_view word, void (&handler)(TCommandContext&))
      : Code(CommandCode(word)), Handler(&handler) {
    for (const char c : word)
      if (static_cast<unsigned char>(c) >= 0x80) throw "a command word must be ASCII";
  }

  int32_t Code = 0;  // 0: a free slot (no row has code 0)
  TCommandHandler Handler = nullptr;
};

class TCommandTable {
 public:
  // Slot capacity for a number of rows: a power of two, at least twice the
  // rows (so that a search ends at a free slot soon) and at least 2.
  static constexpr size_t Capacity(size_t rows) {
    size_t capacity = 2;
    while (capacity < 2 * rows) capacity *= 2;
    return capacity;
  }

  // Lays `count` rows out in `slots`: `capacity` of them, at least
  // Capacity(count), all free. Rows need a code other than 0 and -1 (the
  // packed codes of no word and of a long word) and each code once. Free
  // slots are told by their code, not by comparing handlers with null,
  // which is no constant expression where null checks are kept (the
  // sanitizer builds).
  static constexpr void Lay(const TCommandRow* rows, size_t count, TCommandRow* slots, size_t capacity) {
    if (capacity < Capacity(count) || (capacity & (capacity - 1)) != 0) throw "wrong slot capacity";
    const uint32_t shift = ShiftFor(capacity);
    for (size_t i = 0; i < count; ++i) {
      const TCommandRow& row = rows[i];
      if (row.Code == 0 || row.Code == -1) throw "a command word must pack into a code";
      size_t slot = Home(row.Code, shift);
      while (slots[slot].Code != 0) {
        if (slots[slot].Code == row.Code) throw "a command word is in the table twice";
        slot = (slot + 1) & (capacity - 1);
      }
      slots[slot] = row;
    }
  }

  // A table without rows: every statement goes to `other` (or is not taken
  // when that is nullptr).
  constexpr explicit TCommandTable(TCommandHandler other = nullptr)
      : TCommandTable(kNoSlots.data(), kNoSlots.size(), other) {}
  // A table over slots that Lay filled; `other` gets every code without a
  // row. The slots are not owned.
  constexpr TCommandTable(const TCommandRow* slots, size_t capacity, TCommandHandler other)
      : slots_(slots), mask_(capacity - 1), shift_(ShiftFor(capacity)), other_(other) {}

  // The handler of the code's row; nullptr when there is none.
  TCommandHandler Find(int32_t code) const {
    for (size_t slot = Home(code, shift_);; slot = (slot + 1) & mask_) {
      const TCommandRow& row = slots_[slot];
      if (row.Code == 0) return nullptr;
      if (row.Code == code) return row.Handler;
    }
  }
  // Offered every statement whose code has no row; nullptr for none.
  TCommandHandler Other() const { return other_; }

 private:
  static constexpr std::array<TCommandRow, 2> kNoSlots{};

  static constexpr uint32_t ShiftFor(size_t capacity) {
    uint32_t bits = 0;
    while ((size_t{1} << bits) < capacity) ++bits;
    return 32 - bits;
  }
  // Fibonacci hashing: the top bits of the code times 2^32 / phi.
  static constexpr size_t Home(int32_t code, uint32_t shift) {
    return (static_cast<uint32_t>(code) * 0x9E3779B9u) >> shift;
  }

  const TCommandRow* slots_;
  size_t mask_;
  uint32_t shift_;
  TCommandHandler other_;
};

// The slots of a constexpr array of rows, laid out at compile time.
template <const auto& Rows>
struct TCommandSlots {
  static constexpr size_t kCapacity = TCommandTable::Capacity(std::size(Rows));
  static constexpr std::array<TCommandRow, kCapacity> Lay() {
    std::array<TCommandRow, kCapacity> slots{};
    TCommandTable::Lay(std::data(Rows), std::size(Rows), slots.data(), kCapacity);
    return slots;
  }
  static constexpr std::array<TCommandRow, kCapacity> kSlots = Lay();
};

// The table of a constexpr array of rows; `other` gets every code without
// a row.
template <const auto& Rows>
constexpr TCommandTable CommandTable(TCommandHandler other = nullptr) {
  return TCommandTable(TCommandSlots<Rows>::kSlots.data(), TCommandSlots<Rows>::kCapacity, other);
}

// The command tables of an object type in the order they are offered a
// command; the first that takes it wins. An empty chain: the type has no
// commands, and every command sent to its objects is reported as
// undefined.
struct TCommandChain {
  static constexpr size_t kMaxTables = 4;

  constexpr TCommandChain() = default;
  // A chain of one table (none for nullptr).
  constexpr TCommandChain(const TCommandTable* table) : Tables{table} {}  // NOLINT: implicit on purpose
  constexpr TCommandChain(std::initializer_list<const TCommandTable*> tables) {
    if (tables.size() > kMaxTables) throw "a command chain holds at most four tables";
    // No test of the tables against null here: under the sanitizers the
    // compiler cannot fold the address of an outside table at compile
    // time. A null would end the chain early.
    size_t i = 0;
    for (const TCommandTable* table : tables) Tables[i++] = table;
  }

  // The tables in order, ended by the first null.
  std::array<const TCommandTable*, kMaxTables> Tables{};
};

// The tables a thread dispatches through, offered in this order. A thread
// remembers per kept statement which handler they gave it: their rows must
// not change while the thread runs (the engine's are laid out at compile
// time).
struct TCommandTables {
  const TCommandTable* Block;
  const TCommandTable* Jump;
  // Offered only statements whose word is a label ("@@" and at least one
  // more character).
  const TCommandTable* LabelLine;
  const TCommandTable* General;
  // The chain of each object type, by type code.
  std::array<TCommandChain, 256> Objects;
};

// Offers an object command to the tables of a chain in order until one
// takes it; true when one did (the dispatcher reports the command as
// undefined otherwise).
bool OfferCommand(const TCommandChain& chain, TCommandContext& context);

// The engine's own tables (commands/KivCommandSets.cpp).
extern const TCommandTables kEngineCommandTables;

}  // namespace kiv
