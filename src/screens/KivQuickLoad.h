// Quick save and quick load: the quick-save file to write next, and the
// modal form that picks one to load.
#pragma once
#include <string>

namespace kiv {

class TQuickLoadForm {
 public:
  virtual ~TQuickLoadForm() = default;
  // Shows the form modally; the chosen file (without folder), or empty.
  // This one shows nothing and answers empty.
  virtual std::string ShowModal() { return std::string(); }
};

}  // namespace kiv

namespace kiv {

// The quick-save file a quick save writes: the first "QuickSaveData" + i +
// ".svd" (i below `QuickSaveCount`) missing in "SaveData\". When all exist
// the one saved longest ago is chosen by its save header; headers are not
// read here yet, so the answer is then empty.
std::string SelectQuickSaveFile();

}  // namespace kiv
