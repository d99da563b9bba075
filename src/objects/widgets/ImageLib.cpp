#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {
// A user text field holds a length byte and up to 63 bytes.
constexpr size_t kUserTextLength = 63;
}  // namespace

const std::string& TImageLib::UserText(int32_t index) const {
  static const std::string empty;
  return InRange(index) ? userTexts_[size_t(index)] : empty;
}

void TImageLib::SetUserText(int32_t index, std::string_view text) {
  if (InRange(index)) userTexts_[size_t(index)].assign(text.substr(0, kUserTextLength));
}

}  // namespace kiv
