/*
 * Checks TKivReader from loading to statements: comment stripping, includes and their limits,
 * label lookup, reading statements with their positions, seeking and jumping, the label-passed
 * hook, and replacement rules with line prefixes. Each test puts script text into the fixture's
 * in-memory files_, loads it through reader_, then checks the held lines, labels, statements or
 * error log. Calls go in the order load, then Seek or JumpTo, then ReadStatement or
 * CurrentLineText. Rule and prefix settings persist on the reader and apply to each line read
 * after they change.
 */
#include "engine/reader/KivReaderLib.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/reader/KivReplaceHooks.h"
#include "engine/support/ReaderFixture.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "objects/input/KivLabelLog.h"

namespace kiv::KivReaderLib_test {
namespace {

namespace texts = reader_texts;
using Lines = std::vector<std::string>;

const std::string kHyoji = "\x95\x5c\x8e\xa6";  // 表示: the first second byte is "\"
const std::string kHyo = "\x95\x5c";            // 表
const std::string kTa = "\x83\x5e";             // タ: second byte "^"
const std::string kA = "\x83\x41";              // ア: second byte "A"
const std::string kBar = "\x81\x5b";            // ー: second byte "["
const std::string kGyo = "\x8d\x73";            // 行
const std::string kKeta = "\x8c\x85";           // 桁

// Returns the held lines by index after stripping and include expansion, not the statements, so a
// whole loaded text can be compared at once.
Lines AllLines(const TKivReader& reader) {
  Lines lines;
  for (int32_t i = 0; i < reader.LineCount(); ++i) lines.emplace_back(reader.Line(i));
  return lines;
}

class KivReaderTest : public test::TReaderFixture {
 protected:
  using TPassed = std::vector<std::pair<std::string, int32_t>>;
  // Records every label-passed call into `passed` while `*held` holds a
  // log.
  void RecordPassedLabels(TPassed& passed, TLabelLog** held) {
    // Only addresses are kept: the owner is erased to void*, so the lambda must cast back to
    // TPassed, and both `passed` and the pointer behind `held` must outlive the reads. `*held` is
    // read at each call, so changing it after setup takes effect.
    reader_.OnLabelPassed = {[](void* owner, const std::string& key, int32_t offset) {
                               static_cast<TPassed*>(owner)->emplace_back(key, offset);
                             },
                             &passed, held};
  }

  // gtest builds a new fixture for each TEST_F, so each test starts with an empty reader and no
  // rules.
  TKivReader reader_;
};

// ---- loading

TEST_F(KivReaderTest, IncludedLinesAndLabelsStandAtTheIncludeLine) {
  // The include line has spaces around it, and main.s uses CR LF. The line comment leaves a
  // trailing space behind, and sub.s's leading tab is dropped.
  files_.Add("main.s", "@@top\r\n\\a 1\r\n  @@@sub.s  \r\n\\a 2 // note\r\n");
  files_.Add("sub.s", "// header\n@@Sub\n\t\\b 1\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // sub.s's lines take the include line's place: its emptied header comment is the blank at index
  // 2, so @@Sub stands at index 3.
  EXPECT_EQ(AllLines(reader_), (Lines{"@@top", "\\a 1", "", "@@Sub", "\\b 1", "\\a 2 "}));
  EXPECT_EQ(reader_.CurrentFile(), "main.s");
  ASSERT_EQ(reader_.LabelCount(), 2);
  const TKivLabel& sub = reader_.Label(1);
  // Names are stored lower-cased while the line keeps its case; FileLine counts from zero within
  // the file the label came from.
  EXPECT_EQ(sub.Name, "@@sub");
  EXPECT_EQ(sub.Line, 3);
  EXPECT_EQ(sub.File, "sub.s");
  EXPECT_EQ(sub.FileLine, 1);
  EXPECT_EQ(reader_.FindLabel("@@SUB"), 1);
  EXPECT_EQ(reader_.LabelFile("@@sub"), "sub.s");
  EXPECT_EQ(reader_.LabelFileLine("@@sub"), 1);
  EXPECT_EQ(reader_.LabelFile("@@top"), "main.s");
  EXPECT_EQ(reader_.LabelFileLine("@@top"), 0);
  // An unknown name gives -1 from FindLabel and FileLine, and an empty file name.
  EXPECT_EQ(reader_.FindLabel("@@none"), -1);
  EXPECT_EQ(reader_.LabelFile("@@none"), "");
  EXPECT_EQ(reader_.LabelFileLine("@@none"), -1);
  EXPECT_TRUE(ErrorLogLines().empty());
}

TEST_F(KivReaderTest, TheMainFileAndAnIncludedFileGiveTheSameLines) {
  // The main file's lines are stripped where its bytes lie, an included
  // file's are copied: both ways give the same lines.
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  };
  // Each case is loaded once as the main file and once through outer.s, and both must give the
  // listed lines, with "\after" appended for the include.
  for (const Case& c : std::vector<Case>{
           {"plain lines after a shortened one move up",
            "\\a // note\r\n\\b 1\r\n\t\\c\r\n\\d",
            {"\\a ", "\\b 1", "\\c", "\\d"}},
           {"block comment over lines",
            "\\a /* x\nplain " + kHyo + "\n*/\\b\n\\c\n",
            {"\\a ", "", "\\b", "\\c"}},
           {"comment at the end, no line break", "\\a\n\\b //end", {"\\a", "\\b "}},
           {"block comment left open at the end", "\\a\n/* open\n\\b", {"\\a", "", ""}},
           {"CR alone and CR LF", "\\a\r\\b\r\n\r\n\\c\r", {"\\a", "\\b", "", "\\c"}},
           {"lead byte before a comment mark", "\\m \x95//c\n\\n \x95/*x*/", {"\\m \x95//c", "\\n \x95/*x"}},
           {"lead byte at the end of a line", "\\m \x95\r\n\\n\t\x95", {"\\m \x95", "\\n\x95"}},
           {"zero byte kept",
            std::string("\\a \0 //c\n\\b\0", 12),
            {std::string("\\a \0 ", 5), std::string("\\b\0", 3)}},
           {"labels in a stripped text", "\t@@One // c\n@@two\n", {"@@One ", "@@two"}},
       }) {
    // Add replaces the text under the same name each round, and loading with force true is needed
    // because the name matches the one loaded the round before.
    files_.Add("main.s", c.text);
    files_.Add("outer.s", "@@@main.s\n\\after\n");
    ASSERT_TRUE(reader_.LoadScript("main.s", true)) << c.what;
    EXPECT_EQ(AllLines(reader_), c.lines) << c.what;
    const int32_t labels = reader_.LabelCount();
    ASSERT_TRUE(reader_.LoadScript("outer.s", true)) << c.what;
    Lines included = c.lines;
    included.push_back("\\after");
    EXPECT_EQ(AllLines(reader_), included) << c.what;
    // An included file adds the same number of labels as loading it directly.
    EXPECT_EQ(reader_.LabelCount(), labels) << c.what;
  }
  EXPECT_EQ(reader_.FindLabel("@@one"), 0);
  EXPECT_EQ(reader_.Label(1).FileLine, 1);
  EXPECT_TRUE(ErrorLogLines().empty());
}

TEST_F(KivReaderTest, IncludesLookBesideTheIncludingFileFirst) {
  // Sub.s exists both beside Scr\Main.s and at the root; other.s exists only at the root.
  files_.Add("Scr\\Main.s", "@@@sub.s\n@@@other.s\n");
  files_.Add("Scr\\sub.s", "@@near\n");
  files_.Add("sub.s", "@@far\n");
  files_.Add("other.s", "@@other\n");
  ASSERT_TRUE(reader_.LoadScript("Scr\\Main.s", false));
  // The file beside the includer wins, so the root sub.s is never read and @@far is absent. The
  // reported path comes back lower-cased.
  EXPECT_EQ(reader_.LabelFile("@@near"), "scr\\sub.s");
  EXPECT_EQ(reader_.FindLabel("@@far"), -1);
  // other.s has no copy beside Main.s, so the include falls back to the root file.
  EXPECT_EQ(reader_.LabelFile("@@other"), "other.s");
}

TEST_F(KivReaderTest, IncludeOnceAgainstPlainInclude) {
  // "@@@!" includes a file once, comparing names without case, so the second line is skipped; the
  // plain "@@@" still includes it again.
  files_.Add("main.s", "@@@!lib.s\n@@@!LIB.S\n@@@lib.s\n");
  files_.Add("lib.s", "\\lib\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  EXPECT_EQ(AllLines(reader_), (Lines{"\\lib", "\\lib"}));
  EXPECT_EQ(files_.ReadCount("lib.s"), 2);
}

TEST_F(KivReaderTest, SelfAndMissingIncludesAreLoggedAndSkipped) {
  // MAIN.S names the file itself in other case; gone.s does not exist. Both include lines vanish,
  // and the load still succeeds.
  files_.Add("main.s", "\\a\n@@@MAIN.S\n@@@gone.s\n\\b\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  EXPECT_EQ(AllLines(reader_), (Lines{"\\a", "\\b"}));
  EXPECT_TRUE(Logged(LoadError(texts::kSelfInclude, "main.s")));
  EXPECT_TRUE(Logged(LoadError(texts::kFileNotFound, "gone.s")));
  // ErrorPending is a shared flag from foundation, set here by the logged load errors.
  EXPECT_TRUE(ErrorPending);
}

TEST_F(KivReaderTest, MissingScriptFailsAndIsLogged) {
  EXPECT_FALSE(reader_.LoadScript("none.s", false));
  // A failed main load logs the not-found entry first, then the load failure, and leaves no file
  // current and nothing to read.
  EXPECT_EQ(ErrorLogLines(),
            (Lines{LoadError(texts::kFileNotFound, "none.s"), LoadError(texts::kLoadFailed)}));
  EXPECT_EQ(reader_.CurrentFile(), "");
  EXPECT_EQ(reader_.ReadStatement(), "");
}

TEST_F(KivReaderTest, SameNameIsLoadedAgainOnlyWhenForced) {
  files_.Add("main.s", "\\a\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // The same name in other case, without force, counts as already loaded and reads nothing.
  ASSERT_TRUE(reader_.LoadScript("MAIN.S", false));
  EXPECT_EQ(files_.ReadCount("main.s"), 1);
  ASSERT_TRUE(reader_.LoadScript("main.s", true));
  EXPECT_EQ(files_.ReadCount("main.s"), 2);
}

TEST_F(KivReaderTest, FailedLoadForgetsTheOldName) {
  files_.Add("main.s", "@@a\n@@@b.s\n");
  files_.Add("b.s", "@@b\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // The failed load clears the reader, so the next request for main.s has to read it again.
  ASSERT_FALSE(reader_.LoadScript("gone.s", false));
  // The lines are no longer those of main.s, so asking for it loads it.
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // @@b from the include lands at label index 1 after the reload, and main.s has been read twice.
  EXPECT_EQ(reader_.FindLabel("@@b"), 1);
  EXPECT_EQ(files_.ReadCount("main.s"), 2);
}

TEST_F(KivReaderTest, LabelLookupsFollowAReloadAndTakeOnlyAHintThatStillHolds) {
  files_.Add("one.s", "@@a\n@@b\n\\x\n");
  // In two.s the labels are @@b 0, @@c 1, @@a 2 and @@a 3.
  files_.Add("two.s", "@@b\n@@c\n@@a\n@@a\n");
  ASSERT_TRUE(reader_.LoadScript("one.s", false));
  EXPECT_EQ(reader_.FindLabel("@@b"), 1);
  EXPECT_EQ(reader_.FindLabel("@@c"), -1);
  ASSERT_TRUE(reader_.LoadScript("two.s", false));
  // The same questions right after the load get the new lines' answers.
  EXPECT_EQ(reader_.FindLabel("@@b"), 0);
  EXPECT_EQ(reader_.FindLabel("@@c"), 1);
  // A hint from the old lines that names another label now, a later label
  // of the same name, or a name in other case is searched past.
  EXPECT_EQ(reader_.FindLabel("@@a", 0), 2);
  EXPECT_EQ(reader_.FindLabel("@@a", 3), 2);
  EXPECT_EQ(reader_.FindLabel("@@A", 2), 2);
  EXPECT_EQ(reader_.FindLabel("@@a", 99), 2);
  ASSERT_TRUE(reader_.Seek("@@a", 0, 0, 0));
  EXPECT_EQ(reader_.CurrentLabel(), "@@a");
  EXPECT_EQ(reader_.CurrentLine(), 2);
  EXPECT_FALSE(reader_.Seek("@@gone", 0, 0, 1));
}

// A chain of files f0 -> f1 -> ... each including the next once.
void AddChain(test::TMemoryScriptFiles& files, int count) {
  for (int i = 0; i < count; ++i) {
    std::string text = "@@f" + std::to_string(i) + "\n";
    if (i + 1 < count) text += "@@@f" + std::to_string(i + 1) + ".s\n";
    files.Add("f" + std::to_string(i) + ".s", text);
  }
}

TEST_F(KivReaderTest, HundredLoadsAreTakenForAnIncludeCycle) {
  AddChain(files_, 99);
  // Force is needed here because the second chain is loaded under the same name f0.s.
  ASSERT_TRUE(reader_.LoadScript("f0.s", true));
  EXPECT_EQ(reader_.LabelCount(), 99);
  EXPECT_FALSE(Logged(LoadError(texts::kIncludeCycle)));

  // Re-adding rewrites f0 to f98 with the same text, except that f98 now includes the new f99,
  // making a chain of 100 loads.
  AddChain(files_, 100);
  // At 100 loads the cycle error is logged, yet the load still returns true and keeps all 100
  // labels.
  EXPECT_TRUE(reader_.LoadScript("f0.s", true));
  EXPECT_EQ(reader_.LabelCount(), 100);
  EXPECT_TRUE(Logged(LoadError(texts::kIncludeCycle)));
}

TEST_F(KivReaderTest, IncludeCycleEndsAtTheLoadLimit) {
  files_.Add("a.s", "@@@b.s\n\\a\n");
  // a.s and b.s include each other, b.s twice, so loading never ends on its own and stops at
  // kMaxLoadCount reads in total.
  files_.Add("b.s", "@@@a.s\n@@@a.s\n\\b\n");
  // The result is not checked; the test checks the reads, the line count, the log, and that no
  // file is current afterwards.
  reader_.LoadScript("a.s", true);
  EXPECT_EQ(files_.ReadCount("a.s") + files_.ReadCount("b.s"), static_cast<int>(TKivReader::kMaxLoadCount));
  EXPECT_EQ(reader_.LineCount(), static_cast<int32_t>(TKivReader::kMaxLoadCount));
  EXPECT_TRUE(Logged(LoadError(texts::kIncludeCycle)));
  EXPECT_EQ(reader_.CurrentFile(), "");
}

// ---- statements and positions

TEST_F(KivReaderTest, StatementsLabelsAndPositions) {
  files_.Add("main.s",
             "@@top\n"
             "\\a 1\\b 2\n"
             "  text line\n"
             "\\m \"x\\y\" {p\\q}\\n\n"
             "@@!quiet\n"
             "\\c\n"
             "@@next\n"
             "\\d\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  TPassed passed;
  TLabelLog log;
  TLabelLog* held = &log;
  // The hook is set after the load and before the seek, so it sees only the lines read from here
  // on.
  RecordPassedLabels(passed, &held);
  ASSERT_TRUE(reader_.Seek("@@TOP", 0, 0));

  EXPECT_EQ(reader_.ReadStatement(), "@@top");
  EXPECT_EQ(reader_.ReadStatement(), "\\a 1");
  EXPECT_EQ(reader_.ReadStatement(), "\\b 2");
  EXPECT_EQ(reader_.CurrentLabel(), "@@top");
  // After "\b 2", LineOffset is the line within @@top (1). Column 8 is the end of the 8-byte line,
  // and PreviousColumn 4 is where "\b 2" began.
  EXPECT_EQ(reader_.LineOffset(), 1);
  EXPECT_EQ(reader_.Column(), 8);
  EXPECT_EQ(reader_.PreviousColumn(), 4);
  // PositionText shows the line one-based, so offset 1 prints as 2, while the column is printed as
  // is.
  EXPECT_EQ(reader_.PositionText(), "main.s @@top(2" + kGyo + ",8" + kKeta + ")");
  EXPECT_EQ(ReadAll(reader_),
            (Lines{"text line", "\\m \"x\\y\" {p\\q}", "\\n", "@@!quiet", "\\c", "@@next", "\\d"}));
  EXPECT_EQ(reader_.CurrentLabel(), "@@next");
  EXPECT_EQ(reader_.LineInLabel(), 1);
  EXPECT_TRUE(reader_.AtEnd());
  EXPECT_EQ(reader_.ReadStatement(), "");
  EXPECT_TRUE(reader_.AtEnd());

  // No calls while the current label is a "@@!" label.
  EXPECT_EQ(passed, (TPassed{
                        {"main.s@@top", 0},
                        {"main.s@@top", 1},
                        {"main.s@@top", 2},
                        {"main.s@@top", 3},
                        {"main.s@@top", 4},
                        {"main.s@@next", 1},
                    }));
}

TEST_F(KivReaderTest, TheLabelPassedHookIsCalledOnlyWhileItsOwnerHoldsALog) {
  files_.Add("main.s", "@@top\n\\a\n\\b\n\\c\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  TPassed passed;
  TLabelLog log;
  // With `held` null, the hook stays silent for the first two lines; it starts reporting once
  // `held` points at a log.
  TLabelLog* held = nullptr;
  RecordPassedLabels(passed, &held);
  ASSERT_TRUE(reader_.Seek("@@top", 0, 0));
  EXPECT_EQ(reader_.ReadStatement(), "@@top");
  EXPECT_EQ(reader_.ReadStatement(), "\\a");
  EXPECT_TRUE(passed.empty());
  held = &log;
  EXPECT_EQ(reader_.ReadStatement(), "\\b");
  EXPECT_EQ(reader_.ReadStatement(), "\\c");
  EXPECT_EQ(passed, (TPassed{{"main.s@@top", 2}, {"main.s@@top", 3}}));
}

// Whether the current label's lines are logged and left to the rules is
// kept with the label: it follows a label line, a seek and a reload.
TEST_F(KivReaderTest, TheCurrentLabelsLoggingFollowsEveryChangeOfLabel) {
  files_.Add("main.s", "@@top\n\\m abc\n@@!raw\n\\m abc\n\\m abc\n");
  files_.Add("other.s", "\\m abc\n@@o\n\\m abc\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // The rule is added after the load and still applies, since rules act on each line as it is
  // read, not at load time.
  reader_.AddRule("abc", "X", kReplacePlain);
  TPassed passed;
  TLabelLog log;
  TLabelLog* held = &log;
  RecordPassedLabels(passed, &held);
  ASSERT_TRUE(reader_.Seek("@@top", 0, 0));
  EXPECT_EQ(ReadAll(reader_), (Lines{"@@top", "\\m X", "@@!raw", "\\m abc", "\\m abc"}));
  // A seek into a label restores its logging and rules: seeking into @@top reports offset 1 again
  // and applies the rule, while seeking into @@!raw does neither.
  ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\m X");
  ASSERT_TRUE(reader_.Seek("@@!raw", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\m abc");
  // A load leaves the "@@!" label behind: lines before the first label
  // are changed by the rules again, and no label is told of them.
  ASSERT_TRUE(reader_.LoadScript("other.s", false));
  EXPECT_EQ(ReadAll(reader_), (Lines{"\\m X", "@@o", "\\m X"}));
  // Under the same pattern, the "@@!raw" line itself is reported under @@top at offset 2. In
  // other.s, the line before any label and the "@@o" line give no call, leaving only the offset-1
  // call for @@o.
  EXPECT_EQ(passed, (TPassed{{"main.s@@top", 0},
                             {"main.s@@top", 1},
                             {"main.s@@top", 2},
                             {"main.s@@top", 1},
                             {"other.s@@o", 1}}));
}

// The end of the script moves with every load and clear.
TEST_F(KivReaderTest, TheEndIsTheLastLineOfTheScriptLoadedNow) {
  files_.Add("short.s", "@@s\n\\a\n");
  files_.Add("long.s", "@@l\n\\a\n\\b\n\\c\n");
  ASSERT_TRUE(reader_.LoadScript("long.s", false));
  ASSERT_TRUE(reader_.Seek("@@l", 3, 0));
  // "\c" is the last line of long.s, so AtEnd holds after reading it.
  EXPECT_EQ(reader_.ReadStatement(), "\\c");
  EXPECT_TRUE(reader_.AtEnd());
  ASSERT_TRUE(reader_.LoadScript("short.s", false));
  ASSERT_TRUE(reader_.Seek("@@s", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\a");
  EXPECT_TRUE(reader_.AtEnd());
  ASSERT_TRUE(reader_.LoadScript("long.s", false));
  ASSERT_TRUE(reader_.Seek("@@l", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\a");
  EXPECT_FALSE(reader_.AtEnd());
  reader_.Clear();
  EXPECT_TRUE(reader_.AtEnd());
  EXPECT_EQ(reader_.ReadStatement(), "");
}

// The position before the last statement names the file it was read in;
// a load or a clear forgets it until the next statement.
TEST_F(KivReaderTest, ThePreviousPositionFollowsLoadsAndClears) {
  files_.Add("one.s", "@@a\n\\x \\y\n");
  files_.Add("two.s", "@@b\n\\z\n");
  ASSERT_TRUE(reader_.LoadScript("one.s", false));
  EXPECT_EQ(reader_.PreviousFile(), "");
  ASSERT_TRUE(reader_.Seek("@@a", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\x");
  EXPECT_EQ(reader_.ReadStatement(), "\\y");
  EXPECT_EQ(reader_.PreviousFile(), "one.s");
  EXPECT_EQ(reader_.PreviousLine(), 1);
  EXPECT_EQ(reader_.PreviousColumn(), 3);
  // The same name without force loads nothing: the previous file stays.
  ASSERT_TRUE(reader_.LoadScript("ONE.S", false));
  EXPECT_EQ(reader_.PreviousFile(), "one.s");
  ASSERT_TRUE(reader_.LoadScript("two.s", false));
  EXPECT_EQ(reader_.PreviousFile(), "");
  EXPECT_EQ(reader_.PreviousLine(), -1);
  ASSERT_TRUE(reader_.Seek("@@b", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\z");
  EXPECT_EQ(reader_.PreviousFile(), "two.s");
  reader_.Clear();
  EXPECT_EQ(reader_.PreviousFile(), "");
  EXPECT_EQ(reader_.ReadStatement(), "");
  EXPECT_EQ(reader_.PreviousFile(), "");
}

TEST_F(KivReaderTest, ShiftJisSecondBytesNeverCutAStatement) {
  // The label and statements mix two-byte characters whose second byte matches a backslash,
  // bracket or caret mark; none of those bytes may split a statement.
  files_.Add("main.s",
             "@@" + kHyoji + "\n" +                                                //
                 "\\m " + kHyo + "\\n " + kTa + "{" + kA + "\\x}" + kBar + "\n" +  //
                 "\\m \"" + kHyo + "//" + kTa + "\" // " + kHyo + "\n" +           //
                 "\\m a\x95\r\n"
                 "\\b\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  ASSERT_TRUE(reader_.Seek("@@" + kHyoji, 0, 0));
  EXPECT_EQ(ReadAll(reader_), (Lines{"@@" + kHyoji, "\\m " + kHyo, "\\n " + kTa + "{" + kA + "\\x}" + kBar,
                                     "\\m \"" + kHyo + "//" + kTa + "\"", "\\m a\x95", "\\b"}));
}

TEST_F(KivReaderTest, SeekAndJumpTo) {
  files_.Add("main.s", "@@a\n\\a0\n\\a1\\a2\n@@b\n\\b0\n");
  files_.Add("other.s", "@@o\n\\o0\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  EXPECT_FALSE(reader_.Seek("@@none", 0, 0));

  // Offset 2 is the line "\a1\a2", and column 3 is where "\a2" starts, just past the 3-byte "\a1".
  ASSERT_TRUE(reader_.Seek("@@a", 2, 3));
  EXPECT_EQ(reader_.ReadStatement(), "\\a2");
  EXPECT_EQ(reader_.LineInLabel(), 2);

  // "SELF" jumps within the current file without reading it again, which the read count of 1
  // confirms.
  ASSERT_TRUE(reader_.JumpTo("SELF", "@@b"));
  EXPECT_EQ(reader_.ReadStatement(), "@@b");
  EXPECT_EQ(reader_.ReadStatement(), "\\b0");
  EXPECT_EQ(files_.ReadCount("main.s"), 1);

  ASSERT_TRUE(reader_.JumpTo("other.s", "@@o"));
  EXPECT_EQ(reader_.CurrentFile(), "other.s");
  EXPECT_EQ(ReadAll(reader_), (Lines{"@@o", "\\o0"}));
  // A jump fails when the label is missing from the target file or the file itself is missing.
  EXPECT_FALSE(reader_.JumpTo("other.s", "@@a"));
  EXPECT_FALSE(reader_.JumpTo("gone.s", "@@o"));
}

// Going back to a label by its index is the move Seek makes with the
// label's name: a later label of a name sends the reader to the first one.
TEST_F(KivReaderTest, SeekLabelIndexMovesAsSeekWithTheLabelsName) {
  // The labels are @@a 0, @@b 1 and @@a 2, so seeking index 2 by its name lands on label 0;
  // SeekLabelIndex(2) must land there too.
  files_.Add("main.s", "@@a\n\\a0\n@@b\n\\b0\\b1\n@@a\n\\a2\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  ASSERT_EQ(reader_.LabelCount(), 3);
  const auto state = [](const TKivReader& reader) {
    return std::vector<int32_t>{reader.CurrentLabelIndex(), reader.CurrentLine(), reader.LineOffset(),
                                reader.Column()};
  };
  for (int32_t index = 0; index < reader_.LabelCount(); ++index) {
    const std::string name = reader_.Label(index).Name;
    ASSERT_TRUE(reader_.Seek(name, 1, 3));
    const std::vector<int32_t> byName = state(reader_);
    const std::string statement = reader_.ReadStatement();
    // Moving to @@b first makes sure the seek by index does the moving, rather than the state
    // being left over from the seek by name.
    ASSERT_TRUE(reader_.Seek("@@b", 0, 0));  // from elsewhere
    ASSERT_TRUE(reader_.SeekLabelIndex(index, 1, 3));
    EXPECT_EQ(state(reader_), byName) << index;
    EXPECT_EQ(reader_.ReadStatement(), statement) << index;
  }
  // No such label: nothing moves.
  ASSERT_TRUE(reader_.Seek("@@b", 1, 0));
  const std::vector<int32_t> before = state(reader_);
  // Indexes -1 and 3 are out of range: the call fails and the position stays the same.
  for (const int32_t index : {-1, 3}) EXPECT_FALSE(reader_.SeekLabelIndex(index, 0, 0)) << index;
  EXPECT_EQ(state(reader_), before);
}

TEST_F(KivReaderTest, PositionOutsideTheScriptReadsNothing) {
  files_.Add("main.s", "@@a\n\\a0\n@@b\n\\b0\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  for (const int32_t offset : {10, -5}) {
    // The seek still succeeds for an offset outside the script, but the reader is at its end and
    // reads nothing.
    ASSERT_TRUE(reader_.Seek("@@b", offset, 0));
    EXPECT_TRUE(reader_.AtEnd()) << offset;
    EXPECT_EQ(reader_.ReadStatement(), "") << offset;
  }
  // A column beyond the line moves on to the next line.
  ASSERT_TRUE(reader_.Seek("@@a", 1, 99));
  EXPECT_EQ(reader_.ReadStatement(), "@@b");
}

TEST_F(KivReaderTest, FormatError) {
  files_.Add("main.s", "\n\n@@a\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  EXPECT_EQ(reader_.FormatError("@@a", 3, 7), "main.s @@a(6" + kGyo + ",7" + kKeta + ")");
  EXPECT_EQ(reader_.FormatError("@@x", 3, 7), "EOF");
  // Nothing has been read or sought yet, so the current position also prints as EOF.
  EXPECT_EQ(reader_.PositionText(), "EOF");
}

// ---- replacement rules and line prefixes

TEST_F(KivReaderTest, LinePrefixesTurnPlainLinesIntoStatements) {
  files_.Add("main.s",
             "@@top\n"
             "plain text\n"
             "/ slash\n"
             " blank first\n"
             "\n"
             "\\cmd\n"
             "@@!raw\n"
             "plain again\n"
             "\n");
  reader_.SetTextLinePrefix("\\msg ");
  reader_.SetEmptyLinePrefix("\\empty");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  ASSERT_TRUE(reader_.Seek("@@top", 0, 0));
  // Only the bare text line gets the text prefix. The lines starting "/" or a blank do not; the
  // blank is dropped. The empty line becomes the empty prefix. Under "@@!raw" the plain line keeps
  // its text, and the trailing empty line yields no statement.
  EXPECT_EQ(ReadAll(reader_), (Lines{"@@top", "\\msg plain text", "/ slash", "blank first", "\\empty",
                                     "\\cmd", "@@!raw", "plain again"}));
}

TEST_F(KivReaderTest, PlainRulesReplaceWithoutRegardToCase) {
  files_.Add("main.s", "@@top\n\\m ABCabc\n@@!raw\n\\m abc\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  reader_.AddRule("abc", "X", kReplacePlain);
  ASSERT_TRUE(reader_.Seek("@@top", 0, 0));
  // Both "ABC" and "abc" match the lower-case pattern, giving "XX"; the "@@!raw" label is left
  // alone.
  EXPECT_EQ(ReadAll(reader_), (Lines{"@@top", "\\m XX", "@@!raw", "\\m abc"}));

  reader_.SetRulesEnabled(false);
  ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
  EXPECT_EQ(reader_.ReadStatement(), "\\m ABCabc");
}

TEST_F(KivReaderTest, ExpressionRulesGoThroughTheLibraryHooks) {
  // The hooks are shared and set by reference, so the test empties them again before it ends.
  TScriptReplaceHooks& hooks = ScriptReplaceHooks();
  std::vector<std::string> seen;
  hooks.Match = [&](std::string_view pattern, std::string_view text) {
    seen.emplace_back(text);
    return text.find(pattern) != std::string_view::npos;
  };
  hooks.Substitute = [&](std::string_view, std::string_view text, std::string& output) {
    output = std::string(text) + "!";
    return true;
  };
  // The Split hook cuts at each occurrence of the pattern and keeps the rest as the last piece:
  // "a,b" with "," gives "a" and "b".
  hooks.Split = [&](std::string_view pattern, std::string_view text, int32_t limit) {
    EXPECT_EQ(limit, kReplaceSplitLimit);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(pattern, start)) != std::string_view::npos; start = at + pattern.size())
      pieces.emplace_back(text.substr(start, at - start));
    pieces.emplace_back(text.substr(start));
    return pieces;
  };
  hooks.ReplaceLine = [](std::string_view line) { return std::string(line) + ";"; };

  files_.Add("main.s", "@@t\n\\m a,b\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  // The rules run in the order traced below, which is not the order they were added in.
  reader_.AddRule(",", "<", kReplaceSplitJoin);
  reader_.AddRule("\\m", "P", kReplaceMatchPrefix);
  reader_.AddRule("s/x/y/", "", kReplaceSubstitute);
  ASSERT_TRUE(reader_.Seek("@@t", 1, 0));
  // Library: "\m a,b;"; CR LF added; substitute: "\m a,b;\r\n!"; match:
  // "P\m a,b;\r\n!"; split-join: "<P\m a<b;\r\n!"; CR LF removed.
  EXPECT_EQ(reader_.CurrentLineText(), "<P\\m a<b;!");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "\\m a,b;\r\n!");

  // Without the services, expression rules leave the line alone.
  hooks = TScriptReplaceHooks{};
  ASSERT_TRUE(reader_.Seek("@@t", 1, 0));
  EXPECT_EQ(reader_.CurrentLineText(), "\\m a,b");
}

TEST_F(KivReaderTest, RuleAndPrefixChangesTakeEffectAtTheNextLine) {
  // One reader throughout: each change comes after lines were read the way
  // the one before left them.
  files_.Add("main.s", "@@t\n\\m abc\nplain\n\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  struct TStep {
    std::function<void()> Change;
    int32_t Line;
    std::string Expected;
  };
  const TStep steps[] = {
      {[] {}, 1, "\\m abc"},
      {[&] { reader_.AddRule("abc", "X", kReplacePlain); }, 1, "\\m X"},
      {[&] { reader_.SetRulesEnabled(false); }, 1, "\\m abc"},
      {[&] { reader_.SetRulesEnabled(true); }, 1, "\\m X"},
      {[&] { reader_.RemoveRule("abc"); }, 1, "\\m abc"},
      {[&] { reader_.SetTextLinePrefix("\\p "); }, 2, "\\p plain"},
      {[&] { reader_.SetTextLinePrefix(""); }, 2, "plain"},
      {[&] { reader_.SetEmptyLinePrefix("\\e"); }, 3, "\\e"},
      {[&] { reader_.ClearRules(); }, 3, ""},
      {[&] { reader_.AddRule("abc", "Y", kReplacePlain); }, 1, "\\m Y"},
      {[&] { reader_.ClearRules(); }, 1, "\\m abc"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Change();
    ASSERT_TRUE(reader_.Seek("@@t", steps[i].Line, 0));
    EXPECT_EQ(reader_.CurrentLineText(), steps[i].Expected) << "step " << i;
  }
}

TEST_F(KivReaderTest, RuleTable) {
  auto patterns = [&] {
    Lines out;
    for (const TReplaceData& rule : reader_.Rules().Items()) out.push_back(rule.Pattern);
    return out;
  };
  EXPECT_TRUE(reader_.AddRule("ab", "1", 0));
  reader_.AddRule("abcd", "2", 0);
  reader_.AddRule("cd", "3", 0);
  reader_.AddRule("x", "4", 0);
  // "abcd" moves ahead of "ab" though it was added later, while "ab", "cd" and "x" keep the order
  // they were added in.
  EXPECT_EQ(patterns(), (Lines{"abcd", "ab", "cd", "x"}));

  // Patterns compare without case, so "AB" updates the "ab" entry: its text and flags change,
  // while its place and stored pattern stay.
  reader_.AddRule("AB", "5", 2);  // same pattern: updated in place
  EXPECT_EQ(patterns(), (Lines{"abcd", "ab", "cd", "x"}));
  EXPECT_EQ(reader_.Rules().Items()[1], (TReplaceData{"ab", "5", 2}));

  EXPECT_TRUE(reader_.RemoveRule("CD"));
  EXPECT_EQ(patterns(), (Lines{"abcd", "ab", "x"}));
  // Removal also ignores case, and a second removal of the same pattern finds nothing and returns
  // false.
  EXPECT_FALSE(reader_.RemoveRule("cd"));

  reader_.SetTextLinePrefix(std::string(200, 'p'));
  // A prefix longer than the limit is cut to 127 bytes.
  EXPECT_EQ(reader_.TextLinePrefix().size(), 127u);
  reader_.SetEmptyLinePrefix("e");
  reader_.SetRulesEnabled(false);
  // ClearRules resets every rule setting: rules, both prefixes, and the enabled flag, which goes
  // back to true.
  reader_.ClearRules();
  EXPECT_EQ(reader_.Rules().Count(), 0);
  EXPECT_EQ(reader_.TextLinePrefix(), "");
  EXPECT_EQ(reader_.EmptyLinePrefix(), "");
  EXPECT_TRUE(reader_.RulesEnabled());
}

}  // namespace
}  // namespace kiv::KivReaderLib_test
