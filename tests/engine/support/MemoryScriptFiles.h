// Script files held in memory for reader tests: installed as the reader's
// file source for the life of the object. Names are found without regard to
// case and resolve to the name they were added under.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace kiv::test {

class TMemoryScriptFiles {
 public:
  TMemoryScriptFiles();
  ~TMemoryScriptFiles();
  TMemoryScriptFiles(const TMemoryScriptFiles&) = delete;
  TMemoryScriptFiles& operator=(const TMemoryScriptFiles&) = delete;

  void Add(const std::string& Name, const std::string& Bytes);
  // How often the file's bytes were read.
  int ReadCount(const std::string& Name) const;

 private:
  struct TFile {
    std::string name;
    std::string bytes;
    int reads = 0;
  };
  TFile* Find(std::string_view Name);

  std::map<std::string, TFile> files_;  // keyed by the lower-cased name
};

}  // namespace kiv::test
