// What a script thread learns about the lines it runs: how each line is cut
// into statements, each statement's arguments and packed command word, and
// the parsed forms of the arguments it evaluates. A loop body is parsed the
// first time it runs; every later pass takes its statements from here.
//
// A line is kept once it is read a second time (a loop, a subroutine);
// lines read once are parsed for that once. A line is known by its index
// and by its text as the reader hands it out (after the replacement rules
// and line prefixes), so a rule that changes a line is simply a new line; a
// load of the script forgets everything. Parsed statements stay where they
// are while they run: what is forgotten is only freed once no statement
// runs any more.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reader/KivReaderLib.h"

namespace kiv {

class TKivReader;
struct TCommandContext;
struct TCommandTables;
struct TExpressionForm;
// As in KivCalculationLib.h.
using TExpressionFormRef = std::shared_ptr<const TExpressionForm>;

// One statement, as the dispatcher needs it.
struct TParsedStatement {
  std::string Text;  // trimmed
  // Starts with "\" or "@": anything else is not run.
  bool Runnable = false;
  // Piece 0 is the command word; at least nine pieces when runnable.
  std::vector<std::string> Args;
  // One past the last piece that is not empty (at least 1 when runnable).
  size_t ArgEnd = 0;
  int32_t Code = 0;
  // Where it lies in its line: From is the column it starts at, Stop the
  // column the reader moves to after it.
  uint32_t From = 0;
  uint32_t Stop = 0;
  // A label ("@@" ...) and its index in the reader's label table.
  bool IsLabel = false;
  int32_t LabelIndex = -1;
  // The parsed form of each argument, made when it is first evaluated;
  // empty for a statement that is run once (it keeps nothing).
  mutable std::vector<TExpressionFormRef> Forms;
  // The handler the statement tables give it while no block skips, found
  // the first time it runs through `HandlerTables`, and the step of the
  // dispatch order that handler stands at (TKivScript::ExecuteParsed).
  mutable const TCommandTables* HandlerTables = nullptr;
  mutable void (*Handler)(TCommandContext&) = nullptr;
  mutable uint8_t HandlerStep = 0;
  // What a kept jump or call learnt of its arguments the first time it ran
  // (statements/JumpStatements.cpp): its target label's index, which holds
  // while the reader's load serial is TargetSerial (0: not known), whether
  // the label is written in the file being read, and which parameters are
  // given.
  struct TJumpPlan {
    uint32_t TargetSerial = 0;
    int32_t TargetLabel = -1;
    bool Made = false;
    bool LabelInSelf = false;
    uint8_t ParameterCount = 0;  // one past the last parameter given
    uint16_t Given = 0;          // bit i: parameter i is not empty
    uint16_t Numbers = 0;        // bit i: parameter i is a plain decimal number
  };
  mutable TJumpPlan Jump;
  // A statement kept in its line: the one kept after it (after the last,
  // the first), which the cache expects to be asked for next.
  TParsedStatement* After = nullptr;
};

class TStatementCache {
 public:
  // The statement that starts at the reader's column in its current line:
  // known, or cut and parsed now. A line read for the first time is parsed
  // into the statement `scratch()` gives (which keeps nothing for later); a
  // line that comes round again is kept. The reader must have begun a
  // statement (TKivReader::BeginStatement). While `depth` (of statements
  // running) is above 0, lines forgotten now or before are freed only by a
  // later call at depth 0, or by Collect.
  template <class TScratch>
  const TParsedStatement& Current(const TKivReader& reader, const size_t& depth, TScratch&& scratch) {
    // Most often the next statement of a kept line as loaded. (Nothing is
    // kept before the first Find, and a line kept past the cap on statements
    // still holds: the next Find forgets it.) Under the serial of the load
    // the lines were learnt from, there is a slot for each of its lines
    // (Find), and a line as loaded lies inside the script.
    if (serial_ == reader.LoadSerial() && reader.CurrentLineIsRaw()) {
      TLine* line = lines_[static_cast<size_t>(reader.CurrentLine())].get();
      if (line && line->Raw)
        if (TParsedStatement* statement = line->NextAt(static_cast<uint32_t>(reader.Column())))
          return *statement;
    }
    return Find(reader, depth != 0, scratch());
  }
  // Frees what was forgotten; only when no statement runs.
  void Collect() { retired_.clear(); }
  // Off: nothing is kept, every statement is cut and parsed into the
  // scratch each time it is read (what is kept is forgotten now).
  void SetKeeping(bool on) {
    keeping_ = on;
    if (!on) Forget();
  }

 private:
  struct TLine {
    // The line as loaded, or else the text it had (rules changed it).
    bool Raw = false;
    std::string Text;
    std::vector<std::unique_ptr<TParsedStatement>> Statements;
    // The statement after the last one asked for: statements are mostly
    // read in order. (A line is kept with its first statement, so that
    // there is always one.)
    TParsedStatement* Expected = nullptr;

    // The expected statement when it starts at the column (the one after it
    // is expected next).
    TParsedStatement* NextAt(uint32_t column) {
      TParsedStatement* statement = Expected;
      if (statement->From != column) return nullptr;
      Expected = statement->After;
      return statement;
    }
    // Keeps a statement after the others.
    TParsedStatement& Add(std::unique_ptr<TParsedStatement> statement);
  };

  // Current, the whole way.
  const TParsedStatement& Find(const TKivReader& reader, bool running, TParsedStatement& scratch);
  // Forgets every line, and the load they were learnt from.
  void Forget();

  static constexpr uint32_t kNotRead = UINT32_MAX;
  // Past this many parsed statements everything is forgotten and learnt
  // anew, so that a huge script run once does not keep all of itself twice.
  static constexpr size_t kMaxStatements = 1 << 18;

  std::vector<std::unique_ptr<TLine>> lines_;
  // Per line not kept yet: the last column a statement was read at.
  std::vector<uint32_t> lastColumns_;
  std::vector<std::unique_ptr<TLine>> retired_;
  // The load serial the lines were learnt under (0: none).
  uint32_t serial_ = 0;
  size_t statementCount_ = 0;
  bool keeping_ = true;
};

// Fills a statement from its text: trimmed, split at commas into at least
// nine pieces, the command word packed. No parsed forms are kept for it.
void ParseStatement(std::string_view text, TParsedStatement& statement);

}  // namespace kiv
