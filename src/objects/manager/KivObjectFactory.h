// How the type registry makes a script object: the factory each object
// class gives it (its static Make, or a new object of the class with the
// name). Kept apart from the type codes (KivObjectTypes.h), which the
// object classes and the command files need without std::unique_ptr.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/KivObjectTypes.h"

namespace kiv {

class TKivObjectDataCustom;

using TKivObjectFactory = std::unique_ptr<TKivObjectDataCustom> (*)(std::string name,
                                                                    const TKivObjectServices& services);

// The factory of a class: its static Make(name, services) when it has one,
// else a new object of the class with the name.
template <class T>
std::unique_ptr<TKivObjectDataCustom> MakeObject(std::string name, const TKivObjectServices& services) {
  if constexpr (requires { T::Make(std::move(name), services); })
    return T::Make(std::move(name), services);
  else
    return std::make_unique<T>(std::move(name));
}

}  // namespace kiv
