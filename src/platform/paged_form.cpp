#include "platform/paged_form.h"

namespace kiv::platform {

TFormControl* TPagedFormModel::Find(std::string_view name) {
  for (TFormControl& control : Controls)
    if (control.Name == name) return &control;
  return nullptr;
}

const TFormControl* TPagedFormModel::Find(std::string_view name) const {
  for (const TFormControl& control : Controls)
    if (control.Name == name) return &control;
  return nullptr;
}

TFormControl& TPagedFormModel::Add(TFormControl control) {
  Controls.push_back(std::move(control));
  return Controls.back();
}

}  // namespace kiv::platform
