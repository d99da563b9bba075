// A screen's layout file read from arbitrary bytes, then asked for the keys
// a screen reads: values, integers, colours and both list forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "screens/KivLayoutFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  using fuzz::Check;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool lower : {false, true}) {
    TLayoutFile layout(lower);
    layout.LoadText(text);
    for (const char* key : {"ButtonCount", "BlendColor", "btn[0].Position", "no[0]", "", "=", "\x82\xa0"}) {
      Check(layout.Text(key).size() <= size);
      Check(layout.RawText(key).size() == layout.Text(key).size() || !lower);
      (void)layout.Int(key, 0);
      (void)layout.Color(key, 0);
      const std::vector<std::string> list = layout.List(key);
      const std::vector<std::string> commas = layout.CommaList(key);
      Check(list.size() >= 8 && commas.size() >= 8);
      for (size_t i = 0; i < 9; ++i) (void)LayoutListInt(list, i, 0);
    }
  }
  return 0;
}
