// The trace of statements and requests: a short script run through the
// engine's own tables with a trace attached, the line format on its own,
// and the player's trace file named by the environment.
#include "engine/thread/KivScriptTrace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ControlThreadFixture.h"
#include "foundation/uMisc_Stream.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/files.h"
#include "support/TempDir.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

// Splits on newlines with getline, so a final newline adds no empty last entry and each written
// trace line becomes exactly one element.
TStrings Lines(const std::string& text) {
  TStrings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes every byte the memory stream holds, whatever its position, so the whole trace written so
// far is compared.
TStrings Lines(const TMemoryStream& stream) {
  return Lines(std::string(stream.Bytes().begin(), stream.Bytes().end()));
}

// Reads in binary so bytes compare exactly as written; a file that cannot be opened gives an empty
// string rather than failing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScriptTrace : public TControlThreadTest {
 protected:
  // Returns early on a fatal failure in the base setup so the thread is not used half-made; the
  // "names" string list is the object that the scripts' \scp and \a statements name.
  void SetUp() override {
    TControlThreadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(thread->Parts().ObjectManager->Add(std::make_unique<TKivObjectDataStringList>("names")));
  }

  // Must stay declared before trace, which keeps a reference to it; members are built in
  // declaration order.
  TMemoryStream out;
  TScriptTrace trace{out};
};

TEST_F(ScriptTrace, EachStatementAndRequestIsOneLineWithWhereItStandsAndHowItEnded) {
  thread->Config().SetTrace(&trace);
  Load("trace.s");
  Step();
  // The first frame stops at the \a on "ghost" with one error; the second frame runs from there to
  // the thread request, so the trace holds both frames in order, including the called part file's
  // lines between \sub and the next \scp.
  EXPECT_EQ(TakeErrors().size(), 1u);  // the object "ghost" is not there
  Step();
  const std::string main = "GameThread\tcontrol\\trace.s:";
  const std::string part = "GameThread\tcontrol\\trace_part.s:";
  EXPECT_EQ(Lines(out), (TStrings{
                            main + "1\t@@top\t-\tok",
                            main + "2\t\\dcl\t-\tok",
                            main + "3\t\\if\t-\tok",
                            main + "4\t\\cal\t-\tskipped",
                            main + "5\t\\fi\t-\tok",
                            main + "6\t\\sub\t-\tok",
                            part + "1\t@@part\t-\tok",
                            part + "2\t\\cal\t-\tok",
                            part + "3\t\\ret\t-\tok",
                            main + "7\t\\scp\t-\tok",
                            main + "8\t\\a\tnames\tok",
                            main + "9\t\\scp\t-\tok",
                            main + "10\t\\a\tnames ghost\terror",
                            main + "11\t\\thrd\t-\tok",
                            "GameThread\trequest\t21\tenter-system-thread\t@@sys",
                        }));
}

// A line run from text has "-" where the file and line would be, and the statement field holds
// only the trimmed command, not its arguments.
TEST_F(ScriptTrace, AStatementFromATextHasNoPosition) {
  thread->Config().SetTrace(&trace);
  thread->ExecuteLine("\\scp,\"names\"");
  thread->ExecuteLine("  \\a,\"z\"  ");
  EXPECT_EQ(Lines(out), (TStrings{"GameThread\t-\t\\scp\t-\tok", "GameThread\t-\t\\a\tnames\tok"}));
}

TEST_F(ScriptTrace, AThreadWithoutATraceWritesNothing) {
  Load("trace.s");
  Step();
  EXPECT_TRUE(out.Bytes().empty());
}

// Each case writes to a fresh stream and trace, so every expected text is one line with its own
// newline.
TEST(ScriptTraceLines, FieldsStayOnTheirLine) {
  struct TCase {
    const char* name;
    std::function<void(TScriptTrace&)> write;
    std::string line;
  };
  const TCase cases[] = {
      {"empty fields are a dash",
       [](TScriptTrace& t) { t.Statement("", "", 0, "", "", TScriptTrace::TResult::Ok); }, "-\t-\t-\t-\tok"},
      {"control bytes become spaces",
       [](TScriptTrace& t) {
         // Each control byte becomes one space on its own: "o\r\n" becomes "o" followed by two
         // spaces, so the tab-separated fields cannot shift.
         t.Statement("T", "a\nb.s", 3, "\\w\tx", "o\r\n", TScriptTrace::TResult::Error);
       },
       "T\ta b.s:3\t\\w x\to  \terror"},
      {"Shift-JIS bytes are kept",
       [](TScriptTrace& t) {
         // High bytes, and a backslash that is the second byte of a Shift-JIS character, pass
         // through unchanged.
         t.Statement("T", "\x83\x65\x83\x58\x83\x67.s", 1, "\\m", "\x95\\", TScriptTrace::TResult::Skipped);
       },
       "T\t\x83\x65\x83\x58\x83\x67.s:1\t\\m\t\x95\\\tskipped"},
      {"a request without a label", [](TScriptTrace& t) { t.Request("T", 3, ""); }, "T\trequest\t3\tmenu\t-"},
      {"the last request", [](TScriptTrace& t) { t.Request("T", 24, "@@x"); }, "T\trequest\t24\tstop\t@@x"},
      {"a code no request has", [](TScriptTrace& t) { t.Request("T", 99, ""); },
       "T\trequest\t99\tunknown\t-"},
  };
  for (const TCase& c : cases) {
    TMemoryStream out;
    TScriptTrace trace(out);
    c.write(trace);
    EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), c.line + "\n") << c.name;
  }
}

// The player's trace: the file KIV_TRACE names, relative to the folder the
// program started in, whatever the game folder is.
class PlayerTrace : public ScriptTrace {
 protected:
  // Closes the trace and clears the variable before the base teardown, so the next test starts
  // with no trace open and no name set.
  void TearDown() override {
    ClosePlayerScriptTrace();
    unsetenv("KIV_TRACE");
    ScriptTrace::TearDown();
  }

  // Opens the player's trace from the folder `start`, then goes back to
  // the game folder as the program does.
  bool OpenFrom(const std::filesystem::path& start) {
    // KIV_TRACE is relative, so it is resolved against this folder; the program folder is then set
    // to the fixture's game folder before the thread runs.
    std::filesystem::current_path(start);
    const bool opened = OpenPlayerScriptTrace();
    platform::SetProgramFolder(folder.Path());
    return opened;
  }

  // A thread made now, as the engine makes its threads after start-up.
  void NewThread() {
    // The thread is replaced after the trace is opened, and the "names" object is added again as
    // in SetUp.
    thread = std::make_unique<TControlThread>("GameThread");
    TKivScriptServices services;
    services.ReadTextLog = &readLog;
    ASSERT_TRUE(thread->Setup(services, nullptr));
    ASSERT_TRUE(thread->Parts().ObjectManager->Add(std::make_unique<TKivObjectDataStringList>("names")));
  }

  TTempDir start;
};

TEST_F(PlayerTrace, IsWrittenWhereThePlayerNamedItAndNowhereElse) {
  // The third argument 1 overwrites any value already set.
  setenv("KIV_TRACE", "trace.txt", 1);
  ASSERT_TRUE(OpenFrom(start.Path()));
  ASSERT_NE(PlayerScriptTrace(), nullptr);
  NewThread();
  Load("trace.s");
  Step();
  TakeErrors();
  Step();
  // Each frame's lines are in the file at its end.
  const TStrings lines = Lines(ReadFile(start.Path() / "trace.txt"));
  // Fourteen statement lines plus the one request line, the same as in the run traced to memory.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines.front(), "GameThread\tcontrol\\trace.s:1\t@@top\t-\tok");
  EXPECT_EQ(lines.back(), "GameThread\trequest\t21\tenter-system-thread\t@@sys");
  ClosePlayerScriptTrace();
  EXPECT_EQ(PlayerScriptTrace(), nullptr);
  // Nothing of the trace went into the game folder.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "trace.txt"));
}

TEST_F(PlayerTrace, WithoutTheVariableNothingIsTraced) {
  unsetenv("KIV_TRACE");
  // An unset or empty variable still counts as success but opens nothing, and the start folder
  // stays empty.
  EXPECT_TRUE(OpenFrom(start.Path()));
  EXPECT_EQ(PlayerScriptTrace(), nullptr);
  setenv("KIV_TRACE", "", 1);
  EXPECT_TRUE(OpenFrom(start.Path()));
  EXPECT_EQ(PlayerScriptTrace(), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(start.Path()));
}

TEST_F(PlayerTrace, AFileThatCannotBeWrittenIsAFailure) {
  // "." is a folder and "missing" does not exist, so neither can be opened for writing and no
  // trace is left open.
  for (const char* path : {".", "missing/trace.txt"}) {
    setenv("KIV_TRACE", path, 1);
    EXPECT_FALSE(OpenFrom(start.Path())) << path;
    EXPECT_EQ(PlayerScriptTrace(), nullptr) << path;
  }
}

}  // namespace
}  // namespace kiv::test
