// Button captions in the toolkit's mnemonic form (forms.h); a file of its
// own so that the desktop module takes it without the dialogs in use.
#include "platform/forms.h"

namespace kiv::platform {

std::string MnemonicCaption(std::string_view caption) {
  std::string result;
  result.reserve(caption.size() + 2);
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (c == '&' && i + 1 < caption.size()) {
      // The next character is the key letter; an underscore cannot be one
      // and stays text.
      if (caption[i + 1] != '_') result += '_';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace kiv::platform
