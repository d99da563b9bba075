// The "list" object loading a data file of arbitrary bytes, then taking
// commands with positions, counts and texts from the input. The first two
// bytes give the length of the file part; the rest picks commands. The
// lines loaded hold no line end and no more bytes than the file; no command
// may crash, and the list never holds more than a count can make it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzScript.h"
#include "ReusedThread.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/PackLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataStringList.h"

namespace {

using kiv::fuzz::Check;

std::string gFile;

void InstallHooks() {
  static const bool installed = [] {
    kiv::DataFileExistsHook = [](const std::string&) { return true; };
    kiv::DataFileOpenHook = [](const std::string&) {
      return std::make_unique<kiv::TMemoryStream>(gFile.data(), gFile.size());
    };
    return true;
  }();
  (void)installed;
}

// A small integer argument: mostly near the list's size, sometimes far.
std::string Number(kiv::fuzz::TByteSource& in) {
  const uint8_t b = in.Next();
  if (b >= 0xF0) return std::to_string(static_cast<int32_t>(0x80000000u + (b & 0x0F) * 0x11111111u));
  return std::to_string(static_cast<int32_t>(b) - 8);
}

std::string Text(kiv::fuzz::TByteSource& in) {
  static const char* const kTexts[] = {"\"\"", "\"a\"", "\"k=v\"", "\"K\"", "\"=\"", "\"1,2,,3\"", "\"\x83\x5C\"",
                                       "\"$1F\"", "\"12abc\"", "\",\"", "\"//\""};
  return in.Pick(kTexts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  InstallHooks();
  const size_t fileSize = size < 2 ? 0 : std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const size_t head = size < 2 ? size : 2;
  gFile.assign(reinterpret_cast<const char*>(data + head), fileSize);
  fuzz::TByteSource in(data + head + fileSize, size - head - fileSize);

  ClearErrorLog();
  {
    // Nothing an earlier input wrote (system variables above all) is found.
    fuzz::UseSmallScreen();
    const fuzz::TFuzzScript script("@@top\r\n", true);
    const fuzz::TReusedThread kept(0, [] { return fuzz::NewGameThread(); });
    TKivScript& thread = *kept;
    auto* list = static_cast<TKivObjectDataStringList*>(thread.Parts().ObjectManager->FindByName("lst"));
    if (!list) {
      thread.Parts().ObjectManager->Add(thread.Objects().CreateObject("list", "lst"));
      list = static_cast<TKivObjectDataStringList*>(thread.Parts().ObjectManager->FindByName("lst"));
    }
    Check(list != nullptr);
    thread.CurrentRoutine()->ScopeNames[0] = "lst";

    thread.ExecuteLine("\\l,\"data.txt\"");
    size_t bytes = 0;
    for (const std::string& line : list->Lines) {
      Check(line.find_first_of("\r\n") == std::string::npos);
      bytes += line.size();
    }
    Check(bytes <= gFile.size() && list->Lines.size() <= gFile.size());

    static const char* const kWords[] = {"aa", "s", "dd", "sw", "?s", "?n", "?v", "idx", "idxn", "sort",
                                         "txt", "c", "d", "v", "ad", "a", "?c", "i", "asn"};
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
      const std::string word = in.Pick(kWords);
      std::string statement = "\\" + word;
      if (word == "ad") {
        statement += fuzz::Cat({",", Text(in), ",", Text(in), ",", Number(in), ",", Number(in)});
      } else if (word == "v") {
        statement += fuzz::Cat({",", Text(in), ",", Text(in)});
      } else if (word == "?v" || word == "idx" || word == "idxn" || word == "txt" || word == "a") {
        statement += "," + Text(in);
      } else if (word == "asn") {
        statement += ",\"lst\"";
      } else {
        statement += fuzz::Cat({",", Number(in), ",", word == "sw" ? Number(in) : Text(in)});
      }
      fuzz::Trace("statement", statement);
      thread.ExecuteLine(statement);
      Check(list->Lines.size() <= (size_t{1} << 20) + gFile.size() + 64 * 64);
    }
  }
  ErrorPending = false;
  return 0;
}
