#include "engine/thread/KivStatementCache.h"

#include <algorithm>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReader_Text.h"
#include "engine/reader/KivSplitArguments.h"
#include "engine/thread/KivScriptLib.h"

namespace kiv {

void ParseStatement(std::string_view text, TParsedStatement& statement) {
  const std::string_view trimmed = TrimText(text);
  statement.Text.assign(trimmed);
  statement.Runnable = !trimmed.empty() && (trimmed[0] == '\\' || trimmed[0] == '@');
  statement.Forms.clear();
  statement.HandlerTables = nullptr;
  if (!statement.Runnable) {
    statement.Args.clear();
    statement.ArgEnd = 0;
    statement.Code = 0;
    return;
  }
  SplitArguments(trimmed, ',', TKivScript::kMinArguments, statement.Args);
  // A statement that splits into no pieces (a lone comma) has no command.
  if (statement.Args.empty()) statement.Args.resize(TKivScript::kMinArguments);
  statement.ArgEnd = statement.Args.size();
  while (statement.ArgEnd > 1 && statement.Args[statement.ArgEnd - 1].empty()) --statement.ArgEnd;
  statement.Code = PackCommand(statement.Args[0]);
}

void TStatementCache::Forget() {
  for (auto& line : lines_)
    if (line) retired_.push_back(std::move(line));
  lines_.clear();
  lastColumns_.clear();
  statementCount_ = 0;
  // No load has serial 0: Current takes nothing from here until Find has
  // made a slot for each line again.
  serial_ = 0;
}

namespace {

// Cuts the statement at the column and parses it.
void Cut(const TKivReader& reader, std::string_view text, uint32_t column, TParsedStatement& statement) {
  const size_t stop = FindStatementEnd(text, column);
  ParseStatement(std::string_view(text).substr(column, stop - column), statement);
  statement.From = column;
  statement.Stop = static_cast<uint32_t>(stop);
  const std::string_view trimmed = statement.Text;
  statement.IsLabel = trimmed.size() >= 2 && trimmed[0] == '@' && trimmed[1] == '@';
  statement.LabelIndex = statement.IsLabel ? reader.FindLabel(trimmed) : -1;
}

}  // namespace

const TParsedStatement& TStatementCache::Find(const TKivReader& reader, bool running,
                                              TParsedStatement& scratch) {
  // Nothing refers to a forgotten line any more once no statement runs.
  if (!running) Collect();
  if (serial_ != reader.LoadSerial() || statementCount_ >= kMaxStatements) {
    Forget();
    serial_ = reader.LoadSerial();
  }
  const auto index = static_cast<size_t>(reader.CurrentLine());
  const std::string_view text = reader.CurrentLineText();
  const auto column = static_cast<uint32_t>(reader.Column());
  // A slot for every line of the load (and for a line outside the script,
  // which is never as loaded).
  if (index >= lines_.size()) {
    const size_t count = std::max(index + 1, static_cast<size_t>(reader.LineCount()));
    lines_.resize(count);
    lastColumns_.resize(count, kNotRead);
  }
  std::unique_ptr<TLine>& line = lines_[index];
  if (!keeping_) {
    Cut(reader, text, column, scratch);
    return scratch;
  }
  if (!line) {
    // A line is kept only when it comes round again (the reader is back at
    // or before a column it read): most lines of a story run once, and are
    // parsed for that once.
    uint32_t& last = lastColumns_[index];
    if (last == kNotRead || column > last) {
      last = column;
      Cut(reader, text, column, scratch);
      return scratch;
    }
  }
  // A line as loaded is the same text until the next load; a line the
  // rules changed is known by its text.
  const bool raw = reader.CurrentLineIsRaw();
  const bool known = line && line->Raw == raw && (raw || line->Text == text);
  if (known) {
    if (TParsedStatement* statement = line->NextAt(column)) return *statement;
    for (const auto& statement : line->Statements) {
      if (statement->From == column) {
        line->Expected = statement->After;
        return *statement;
      }
    }
  }

  auto statement = std::make_unique<TParsedStatement>();
  Cut(reader, text, column, *statement);
  statement->Forms.resize(statement->Args.size());
  if (known) {
    ++statementCount_;
    return line->Add(std::move(statement));
  }
  // A new line takes its slot only once it holds its first statement.
  auto fresh = std::make_unique<TLine>();
  fresh->Raw = raw;
  if (!raw) fresh->Text.assign(text);
  TParsedStatement& added = fresh->Add(std::move(statement));
  if (line) {
    statementCount_ -= line->Statements.size();
    retired_.push_back(std::move(line));
  }
  line = std::move(fresh);
  ++statementCount_;
  return added;
}

TParsedStatement& TStatementCache::TLine::Add(std::unique_ptr<TParsedStatement> statement) {
  Statements.push_back(std::move(statement));
  TParsedStatement& added = *Statements.back();
  // The statements stand in a ring in the order they were kept.
  added.After = Statements.front().get();
  if (Statements.size() > 1) Statements[Statements.size() - 2]->After = &added;
  Expected = added.After;
  return added;
}

}  // namespace kiv
