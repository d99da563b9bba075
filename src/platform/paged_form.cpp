#include "platform/paged_form.h"

namespace kiv::platform {

size_t TPagedFormModel::IndexOf(std::string_view name) const {
  // A list that shrank is indexed again from the start; one that grew, from
  // where the index ends.
  if (indexed_ > Controls.size()) {
    index_.clear();
    indexed_ = 0;
  }
  for (; indexed_ < Controls.size(); ++indexed_) index_.try_emplace(Controls[indexed_].Name, indexed_);
  const auto found = index_.find(name);
  if (found == index_.end()) return Controls.size();
  if (Controls[found->second].Name == name) return found->second;
  // The list was changed in place under the index: the scan decides, and
  // the index is built again at the next lookup.
  index_.clear();
  indexed_ = 0;
  for (size_t i = 0; i < Controls.size(); ++i)
    if (Controls[i].Name == name) return i;
  return Controls.size();
}

TFormControl* TPagedFormModel::Find(std::string_view name) {
  const size_t i = IndexOf(name);
  return i < Controls.size() ? &Controls[i] : nullptr;
}

const TFormControl* TPagedFormModel::Find(std::string_view name) const {
  const size_t i = IndexOf(name);
  return i < Controls.size() ? &Controls[i] : nullptr;
}

TFormControl& TPagedFormModel::Add(TFormControl control) {
  Controls.push_back(std::move(control));
  return Controls.back();
}

}  // namespace kiv::platform
