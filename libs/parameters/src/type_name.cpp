#include <parameters/type_name.hpp>

#include <qarn/sys/type_info.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qarn::mavo {

namespace {

using NameTable = std::unordered_map<std::type_index, std::string>;

/// Enters T, list of T and list of list of T under `name`.
template <class T>
void enter(NameTable& table, std::string const& name) {
  table.emplace(typeid(T), name);
  table.emplace(typeid(std::vector<T>), "list of " + name);
  table.emplace(typeid(std::vector<std::vector<T>>), "list of list of " + name);
}

/// The value types of parameters, named as a user reads them: the standard library's own names
/// ("std::__cxx11::basic_string<char, ...>", "std::vector<double, std::allocator<double> >")
/// differ between platforms and say little.
NameTable const& table() {
  static NameTable const names = [] {
    NameTable t;
    enter<bool>(t, "bool");
    enter<int>(t, "int");
    enter<unsigned int>(t, "unsigned int");
    enter<long>(t, "long");
    enter<unsigned long>(t, "unsigned long");
    enter<long long>(t, "long long");
    enter<unsigned long long>(t, "unsigned long long");
    enter<float>(t, "float");
    enter<double>(t, "double");
    enter<std::string>(t, "string");
    t.emplace(typeid(std::map<std::string, std::string>), "map of string to string");
    return t;
  }();
  return names;
}

}  // namespace

std::string readableTypeName(std::type_info const& type) {
  auto const found = table().find(std::type_index(type));
  return found != table().end() ? found->second : qarn::sys::niceName(type);
}

}  // namespace qarn::mavo
