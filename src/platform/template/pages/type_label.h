#pragma once
// Readable names of C++ types for log lines ("UIStore", not a mangled name).

#include <string>
#include <typeinfo>

namespace tmpl {

// The unqualified name of the type: namespaces are dropped.
std::string TypeLabel(const std::type_info& type);

template <class T>
std::string TypeLabel() {
    return TypeLabel(typeid(T));
}

}  // namespace tmpl
