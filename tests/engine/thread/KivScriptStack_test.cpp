#include "engine/thread/KivScriptStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/eval/KivCalculation_Context.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/support/ReaderFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

using KivScriptStackTest = test::TReaderFixture;

std::string Bytes(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

std::string Saved(const TScriptDataInterface& data) {
  TMemoryStream stream;
  EXPECT_TRUE(data.SaveToStream(&stream));
  return Bytes(stream);
}

// Test-side writers of the stream layout.
std::string I32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
          static_cast<char>(u >> 24)};
}
std::string Word(const std::string& text) {
  return std::string{static_cast<char>(text.size()), static_cast<char>(text.size() >> 8)} + text;
}

// A call stack of three routines with two blocks each, every field set.
void Fill(TScriptThread& thread) {
  for (int r = 0; r < 3; ++r) {
    TScriptRoutine* routine = thread.AddRoutine();
    const std::string tag = std::to_string(r);
    for (int b = 0; b < 2; ++b) {
      TScriptBlock* block = routine->AddBlock();
      block->File = "file" + tag + ".s";
      block->Kind = static_cast<uint8_t>(b == 0 ? kBlockEntry : kBlockForRunning + r);
      block->Label = "@@label" + tag + std::to_string(b);
      block->LineOffset = 10 * r + b;
      block->Column = -(r + b);
      for (int v = 0; v < TScriptBlock::kValueCount; ++v)
        block->Values[static_cast<size_t>(v)] = "v" + tag + std::to_string(b) + std::to_string(v);
    }
    for (int s = 0; s < TScriptRoutine::kScopeCount; ++s)
      routine->ScopeNames[static_cast<size_t>(s)] = "obj" + tag + "_" + std::to_string(s);
    routine->WaitKind = static_cast<uint8_t>(r + 1);
    routine->Timer1 = 1000 * r - 1;
    routine->Timer2 = INT32_MIN + r;
    routine->JumpLabel = "@@jump" + tag;
    routine->Channel = 15 - r;
    routine->CallbackLabel = "@@cb" + tag;
    routine->CallbackArgument = "arg" + tag;
  }
}

TEST_F(KivScriptStackTest, CallStackOfThreeByTwoReadsBack) {
  TScriptThread saved;
  saved.Name = "GameThread";
  Fill(saved);
  TMemoryStream stream;
  ASSERT_TRUE(saved.SaveToStream(&stream));

  TScriptThread loaded;
  loaded.Name = "SystemThread";
  loaded.AddRoutine()->AddBlock()->Label = "@@old";
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(loaded.Name, "SystemThread");  // the name is not saved
  ASSERT_EQ(loaded.Count(), 3);
  for (int32_t r = 0; r < 3; ++r) {
    const TScriptRoutine& a = *saved.Routine(r);
    const TScriptRoutine& b = *loaded.Routine(r);
    ASSERT_EQ(b.Count(), 2);
    for (int32_t k = 0; k < 2; ++k) {
      EXPECT_EQ(b.Block(k)->File, a.Block(k)->File);
      EXPECT_EQ(b.Block(k)->Kind, a.Block(k)->Kind);
      EXPECT_EQ(b.Block(k)->Label, a.Block(k)->Label);
      EXPECT_EQ(b.Block(k)->LineOffset, a.Block(k)->LineOffset);
      EXPECT_EQ(b.Block(k)->Column, a.Block(k)->Column);
      EXPECT_EQ(b.Block(k)->Values, a.Block(k)->Values);
    }
    EXPECT_EQ(b.ScopeNames, a.ScopeNames);
    EXPECT_EQ(b.WaitKind, a.WaitKind);
    EXPECT_EQ(b.Timer1, a.Timer1);
    EXPECT_EQ(b.Timer2, a.Timer2);
    EXPECT_EQ(b.JumpLabel, a.JumpLabel);
    EXPECT_EQ(b.Channel, a.Channel);
    EXPECT_EQ(b.CallbackLabel, a.CallbackLabel);
    EXPECT_EQ(b.CallbackArgument, a.CallbackArgument);
  }
  EXPECT_EQ(Saved(loaded), Bytes(stream));
}

TEST_F(KivScriptStackTest, StreamLayout) {
  TScriptBlock block;
  block.File = "a.s";
  block.Kind = kBlockCaseRunning;
  block.Label = "@@x";
  block.LineOffset = 0x01020304;
  block.Column = -2;
  block.Values[0] = "i<3";
  block.Values[1] = "1";
  std::string expected =
      Word("a.s") + "\x09" + Word("@@x") + I32(0x01020304) + I32(-2) + Word("i<3") + Word("1");
  for (int v = 2; v < 8; ++v) expected += Word("");
  EXPECT_EQ(Saved(block), expected);

  TScriptRoutine routine;
  routine.WaitKind = 3;
  routine.Timer1 = 7;
  routine.Timer2 = -1;
  routine.JumpLabel = "@@j";
  routine.Channel = 2;
  routine.CallbackLabel = "@@c";
  routine.CallbackArgument = "z";
  std::string routineBytes = I32(0);
  for (int s = 0; s < 16; ++s) routineBytes += Word("");
  routineBytes += std::string("\x03") + I32(7) + I32(-1) + Word("@@j") + I32(2) + Word("@@c") + Word("z");
  EXPECT_EQ(Saved(routine), routineBytes);
}

// A full stack refuses the next entry and logs, so that whatever the stack
// holds can be saved and loaded again.
TEST_F(KivScriptStackTest, FullStacksRefuseAndLog) {
  TScriptRoutine routine;
  for (int i = 0; i < kMaxScriptBlocks; ++i) ASSERT_NE(routine.AddBlock(), nullptr);
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(routine.AddBlock(), nullptr);
  EXPECT_EQ(routine.Count(), kMaxScriptBlocks);
  EXPECT_EQ(ErrorLogLines(),
            std::vector<std::string>{std::string("[ERROR]:") + reader_texts::kBlockStackOverflow});
  EXPECT_TRUE(ErrorPending);

  ClearErrorLog();
  TScriptThread thread;
  for (int i = 0; i < kMaxScriptRoutines; ++i) ASSERT_NE(thread.AddRoutine(), nullptr);
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(thread.AddRoutine(), nullptr);
  EXPECT_EQ(thread.Count(), kMaxScriptRoutines);
  EXPECT_EQ(ErrorLogLines(),
            std::vector<std::string>{std::string("[ERROR]:") + reader_texts::kRoutineStackOverflow});

  // A full routine still round-trips; after a pop it takes a block again.
  TMemoryStream stream;
  ASSERT_TRUE(routine.SaveToStream(&stream));
  stream.SetPosition(0);
  TScriptRoutine loaded;
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(loaded.Count(), kMaxScriptBlocks);
  loaded.DeleteLast();
  EXPECT_NE(loaded.AddBlock(), nullptr);
}

TEST_F(KivScriptStackTest, SearchesFindTheInnermostEntry) {
  TScriptThread thread;
  for (const char* label : {"@@main", "@@Sub", "@@other", "@@sub", "@@leaf"}) {
    TScriptRoutine* routine = thread.AddRoutine();
    TScriptBlock* entry = routine->AddBlock();
    entry->Kind = kBlockEntry;
    entry->Label = label;
  }
  thread.AddRoutine();  // a routine without blocks is passed over
  EXPECT_EQ(thread.FindRoutineByPosition("@@SUB"), 3);
  EXPECT_EQ(thread.FindRoutineByPosition("@@main"), 0);
  EXPECT_EQ(thread.FindRoutineByPosition("@@none"), -1);
  EXPECT_EQ(thread.CurrentRoutine(), thread.Routine(5));

  TScriptRoutine& routine = *thread.Routine(0);
  for (uint8_t kind : {kBlockIfRunning, kBlockForRunning, kBlockIfRunning, kBlockCaseRunning})
    routine.AddBlock()->Kind = kind;
  EXPECT_EQ(routine.FindBlockByKind(kBlockIfRunning), 3);
  EXPECT_EQ(routine.FindBlockByKind(kBlockEntry), 0);
  EXPECT_EQ(routine.FindBlockByKind(kBlockCaseSearching), -1);
  EXPECT_FALSE(routine.IsSkipping());
  routine.AddBlock()->Kind = kBlockForContinued;
  EXPECT_TRUE(routine.IsSkipping());
}

TEST_F(KivScriptStackTest, SkippingKinds) {
  for (uint8_t kind = 0; kind <= 12; ++kind) {
    const bool skipping =
        kind == 1 || kind == 3 || kind == 4 || kind == 6 || kind == 7 || kind == 8 || kind == 10;
    EXPECT_EQ(IsSkippingBlockKind(kind), skipping) << int(kind);
  }
}

// The routine keeps its answer as the blocks' kinds are set: it must be
// the same as looking at every block, after each way of adding, changing,
// removing or loading blocks.
TEST_F(KivScriptStackTest, IsSkippingFollowsEveryWriterOfTheKinds) {
  TScriptRoutine routine;
  const auto expect = [&](const char* step) {
    bool any = false;
    for (int32_t i = 0; i < routine.Count(); ++i) any = any || IsSkippingBlockKind(routine.Block(i)->Kind);
    EXPECT_EQ(routine.IsSkipping(), any) << step;
  };
  routine.AddBlock()->Kind = kBlockEntry;
  routine.OpenBlock(kBlockForRunning);
  routine.OpenBlock(kBlockIfRunning);
  expect("running");
  routine.Block(1)->Kind = kBlockForFinished;  // an outer loop broken from inside
  expect("outer block skips");
  routine.OpenBlock(kBlockIfSkipped);
  routine.Block(1)->Kind = kBlockForRunning;
  expect("inner block skips");
  routine.DeleteLast();
  expect("skipping block closed");
  TScriptBlock loaded;
  loaded.Kind = kBlockCaseSearching;
  *routine.Block(2) = loaded;  // a block read from a stream
  expect("assigned");
  routine.DeleteAt(2);
  expect("removed from the middle");
  routine.LastBlock()->Kind = kBlockIfSkipping;
  routine.LastBlock()->Clear();
  expect("cleared");
  routine.OpenBlock(kBlockForContinued);
  routine.OpenBlock(kBlockIfSkipping);
  routine.TruncateTo(1);
  expect("truncated");
  routine.AddBlock();  // a spare that skipped, taken back empty
  expect("spare taken back");

  // Loads replace every block: into a skipping routine and out of one.
  TScriptRoutine skipping;
  skipping.AddBlock()->Kind = kBlockIfSkipping;
  const std::string skippingBytes = Saved(skipping);
  routine.LastBlock()->Kind = kBlockForContinued;
  const std::string runningBytes = Saved(TScriptRoutine());
  for (const std::string* bytes : {&runningBytes, &skippingBytes, &skippingBytes, &runningBytes}) {
    TMemoryStream stream(bytes->data(), bytes->size());
    ASSERT_TRUE(routine.LoadFromStream(&stream));
    expect("loaded");
    if (routine.Count() > 0) {
      routine.LastBlock()->Kind = kBlockIfRunning;
      expect("loaded, then set");
      routine.LastBlock()->Kind = kBlockIfSkipping;
    }
  }
  routine.Clear();
  expect("routine cleared");
}

TEST_F(KivScriptStackTest, ListOperations) {
  TScriptRoutine routine;
  EXPECT_FALSE(routine.TruncateTo(0));
  EXPECT_EQ(routine.LastBlock(), nullptr);
  routine.DeleteLast();  // nothing to delete
  for (int i = 0; i < 5; ++i) routine.AddBlock()->LineOffset = i;
  EXPECT_EQ(routine.Block(5), nullptr);
  EXPECT_EQ(routine.Block(-1), nullptr);
  EXPECT_FALSE(routine.TruncateTo(5));
  EXPECT_FALSE(routine.TruncateTo(-1));
  EXPECT_TRUE(routine.DeleteAt(1));
  EXPECT_FALSE(routine.DeleteAt(4));
  EXPECT_EQ(routine.Block(1)->LineOffset, 2);
  EXPECT_TRUE(routine.TruncateTo(1));
  EXPECT_EQ(routine.Count(), 2);
  routine.DeleteLast();
  EXPECT_EQ(routine.LastBlock()->LineOffset, 0);

  routine.ScopeNames[3] = "x";
  routine.Timer1 = 5;
  routine.Clear();
  EXPECT_EQ(routine.Count(), 0);
  EXPECT_EQ(routine.ScopeNames[3], "");
  EXPECT_EQ(routine.Timer1, 0);
}

TEST_F(KivScriptStackTest, BadStreamsAreRefusedAndChangeNothing) {
  TScriptThread source;
  Fill(source);
  const std::string good = Saved(source);

  TScriptThread target;
  target.AddRoutine()->AddBlock()->Label = "@@keep";
  const std::string before = Saved(target);

  // Every cut of a good stream.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TMemoryStream stream(good.data(), cut);
    ASSERT_FALSE(target.LoadFromStream(&stream)) << cut;
    ASSERT_EQ(Saved(target), before) << cut;
  }
  // Counts outside their limits.
  std::string emptyRoutine = I32(0);
  for (int s = 0; s < 16; ++s) emptyRoutine += Word("");
  emptyRoutine += std::string(1, '\0') + I32(0) + I32(0) + Word("") + I32(0) + Word("") + Word("");
  std::string tooManyBlocks = I32(1) + I32(kMaxScriptBlocks + 1);
  for (const std::string& bad : {I32(-1), I32(kMaxScriptRoutines + 1), tooManyBlocks, I32(INT32_MIN)}) {
    TMemoryStream stream(bad.data(), bad.size());
    EXPECT_FALSE(target.LoadFromStream(&stream));
    EXPECT_EQ(Saved(target), before);
  }
  // The largest counts are taken.
  std::string full = I32(kMaxScriptRoutines);
  for (int r = 0; r < kMaxScriptRoutines; ++r) full += emptyRoutine;
  TMemoryStream stream(full.data(), full.size());
  EXPECT_TRUE(target.LoadFromStream(&stream));
  EXPECT_EQ(target.Count(), kMaxScriptRoutines);

  EXPECT_FALSE(target.LoadFromStream(nullptr));
  EXPECT_FALSE(target.SaveToStream(nullptr));
  EXPECT_TRUE(ErrorLogLines().empty());  // loading never logs an overflow
}

// A block statement's block is taken back from the spares without being
// emptied first: what it held before never shows, in its values, in its
// position's names (kept while they are known to be the same) or in how it
// goes back.
class BlockReuse : public KivScriptStackTest {
 protected:
  void SetUp() override {
    KivScriptStackTest::SetUp();
    files_.Add("one.s", "@@a\n\\x\\y\n@@b\n\\z\n");
    files_.Add("two.s", "@@c\n\\w\n@@d\n\\v\n");
    ASSERT_TRUE(reader_.LoadScript("one.s", false));
  }
  // The routine's one block, opened again where the reader stands.
  TScriptBlock& Reopen() {
    routine_.DeleteLast();
    TScriptBlock* block = routine_.OpenBlock(kBlockIfRunning);
    block->RecordPosition(reader_);
    return *block;
  }
  // What the routine's save holds of the block's position.
  void ExpectPosition(const std::string& file, const std::string& label, int32_t line, int32_t column) {
    const TScriptBlock& block = *routine_.LastBlock();
    EXPECT_EQ(block.File, file);
    EXPECT_EQ(block.Label, label);
    EXPECT_EQ(block.LineOffset, line);
    EXPECT_EQ(block.Column, column);
  }

  TKivReader reader_;
  TScriptRoutine routine_;
};

TEST_F(BlockReuse, ValuesAndParsedFormsStartEmpty) {
  TScriptBlock* block = routine_.AddBlock();
  for (std::string& value : block->Values) value = "v";
  block->Forms[1] = std::make_shared<const TExpressionForm>();
  TScriptBlock& reused = Reopen();
  ASSERT_EQ(&reused, block);
  for (const std::string& value : reused.Values) EXPECT_EQ(value, "");
  EXPECT_EQ(reused.Forms[1], nullptr);
  EXPECT_EQ(reused.Kind, kBlockIfRunning);
}

TEST_F(BlockReuse, NamesFollowTheReaderAcrossLabelsLoadsAndOtherWriters) {
  routine_.AddBlock();
  Reopen();  // before any label
  ExpectPosition("one.s", "", 0, 0);
  // Names written in between by another writer.
  routine_.DeleteLast();
  TScriptBlock* other = routine_.AddBlock();
  other->File = "x.s";
  other->Label = "@@x";
  Reopen();
  ExpectPosition("one.s", "", 0, 0);
  ASSERT_TRUE(reader_.Seek("@@a", 1, 2));
  Reopen();
  ExpectPosition("one.s", "@@a", 1, 2);
  ASSERT_TRUE(reader_.Seek("@@a", 1, 5));  // the same label again
  Reopen();
  ExpectPosition("one.s", "@@a", 1, 5);
  ASSERT_TRUE(reader_.Seek("@@b", 0, 0));
  Reopen();
  ExpectPosition("one.s", "@@b", 0, 0);
  // Another file with a label at the same index.
  ASSERT_TRUE(reader_.JumpTo("two.s", "@@d"));
  Reopen();
  ExpectPosition("two.s", "@@d", 0, 0);
  // No label: no label name.
  reader_.Clear();
  Reopen();
  ExpectPosition("", "", 0, 0);
  // A block opened without a position holds none.
  routine_.DeleteLast();
  routine_.OpenBlock(kBlockIfSkipped)->ClearPosition();
  ExpectPosition("", "", 0, 0);
}

TEST_F(BlockReuse, GoingBackTakesTheNameOnceTheLabelsHaveChanged) {
  ASSERT_TRUE(reader_.Seek("@@b", 1, 0));
  routine_.AddBlock();
  const TScriptBlock& block = Reopen();
  // Under the same load, by the label's index.
  ASSERT_TRUE(reader_.Seek("@@a", 0, 0));
  ASSERT_TRUE(block.SeekPosition(reader_));
  EXPECT_EQ(reader_.ReadStatement(), "\\z");
  // After another load the index means another label (@@d): by the name,
  // which is not there.
  ASSERT_TRUE(reader_.JumpTo("two.s", "@@c"));
  EXPECT_FALSE(block.SeekPosition(reader_));
  // Nor does another reader's label at that index count.
  TKivReader other;
  ASSERT_TRUE(other.LoadScript("two.s", false));
  EXPECT_FALSE(block.SeekPosition(other));
  ASSERT_TRUE(other.LoadScript("one.s", false));
  ASSERT_TRUE(block.SeekPosition(other));
  EXPECT_EQ(other.ReadStatement(), "\\z");
}

// A call's routine comes back from the spares with its entry block as the
// last call left it: the place of the new call never shows an older one's
// names, whichever way either was set.
TEST_F(BlockReuse, ACallsEntryHoldsItsOwnPlaceWhenTheRoutineIsReused) {
  TScriptThread stack;
  stack.AddRoutine()->AddBlock()->Kind = kBlockEntry;
  // Calls one after another, each from where the reader stands (the label
  // index, or the names of another file), each routine retired by its return.
  struct TCall {
    const char* Label;  // seek here first; null: the names below are given
    const char* File;
    const char* Name;
  };
  const TCall calls[] = {
      {"@@a", "one.s", "@@a"}, {"@@a", "one.s", "@@a"}, {nullptr, "far.s", "@@a"},
      {"@@a", "one.s", "@@a"}, {"@@b", "one.s", "@@b"}, {"@@a", "one.s", "@@a"},
  };
  for (const TCall& call : calls) {
    SCOPED_TRACE(call.Name);
    TScriptBlock* entry = stack.AddRoutineWithEntry(kBlockEntry);
    ASSERT_NE(entry, nullptr);
    if (call.Label) {
      ASSERT_TRUE(reader_.Seek(call.Label, 0, 0));
      entry->RecordPosition(reader_, reader_.CurrentLabelIndex(), 3, 4);
    } else {
      entry->SetPosition(call.File, call.Name, reader_.CurrentLabelIndex(), 3, 4);
    }
    EXPECT_EQ(entry->Kind, kBlockEntry);
    EXPECT_EQ(stack.CurrentRoutine()->Count(), 1);
    EXPECT_EQ(entry->File, call.File);
    EXPECT_EQ(entry->Label, call.Name);
    EXPECT_EQ(entry->LineOffset, 3);
    EXPECT_EQ(entry->Column, 4);
    // Blocks opened in the call go with it.
    stack.CurrentRoutine()->OpenBlock(kBlockIfSkipping)->ClearPosition();
    EXPECT_TRUE(stack.CurrentRoutine()->IsSkipping());
    ASSERT_TRUE(stack.TruncateTo(0));
  }
  // A reused entry block is no skipping block of its new routine.
  EXPECT_FALSE(stack.AddRoutineWithEntry(kBlockEntry) == nullptr);
  EXPECT_FALSE(stack.CurrentRoutine()->IsSkipping());
}

TEST_F(KivScriptStackTest, TextTooLongForItsLengthFailsToSave) {
  TScriptBlock block;
  block.Values[7] = std::string(65536, 'x');
  TMemoryStream stream;
  EXPECT_FALSE(block.SaveToStream(&stream));
}

}  // namespace
}  // namespace kiv
