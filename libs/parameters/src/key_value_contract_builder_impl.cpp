/*
 * Turns type-erased parameter values into the text that the key=value contract carries.
 * anyToString tries the scalar types first, then tryLists for lists and lists of lists, and the
 * listText overloads build those from scalarText. The form does not depend on the global locale.
 */
#include <parameters/key_value_contract_builder_impl.hpp>

#include <charconv>
#include <string>
#include <vector>

namespace qarn::mavo {
namespace {

std::string scalarText(int v) { return std::to_string(v); }

std::string scalarText(double v) {
  char buf[400];
  // Fixed notation with six decimals, so 1.5 gives "1.500000". The largest double needs 309
  // digits, and with sign, point and decimals that is 317 characters, which fits the buffer.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

// Widened to double so that both types print in the same form.
std::string scalarText(float v) { return scalarText(static_cast<double>(v)); }
std::string scalarText(bool v) { return v ? "true" : "false"; }
std::string scalarText(std::string const& v) { return "\"" + v + "\""; }

template <class T>
std::string listText(std::vector<T> const& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    // The cast turns an element of std::vector<bool>, which may be a proxy object, into a plain
    // bool and so picks the right overload.
    out += scalarText(static_cast<T>(list[i]));
  }
  return out + "]";
}

template <class T>
std::string listText(std::vector<std::vector<T>> const& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    // Each inner list brings its own brackets: {{1,2},{3}} gives "[[1,2],[3]]".
    out += listText(list[i]);
  }
  return out + "]";
}

template <class T>
bool tryLists(boost::any const& value, std::string& out) {
  // The pointer form of any_cast yields null on another type instead of throwing, so `out` is
  // written only on a match.
  if (auto const* l = boost::any_cast<std::vector<T>>(&value)) {
    out = listText(*l);
    return true;
  }
  if (auto const* ll = boost::any_cast<std::vector<std::vector<T>>>(&value)) {
    out = listText(*ll);
    return true;
  }
  return false;
}

}  // namespace

KeyValueContractBuilderImpl::KeyValueContractBuilderImpl(bool onlySet_, bool skipHidden_)
    : onlySet(onlySet_), skipHidden(skipHidden_) {
  text.imbue(std::locale::classic());
}

template <class L>
std::string KeyValueContractBuilderImpl::toString(L const& list) {
  return listText(list);
}

// The template body is visible only in this source file, so a list type used elsewhere needs an
// instantiation here.
template std::string KeyValueContractBuilderImpl::toString(std::vector<int> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<float> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<double> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<bool> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::string> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::vector<int>> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::vector<float>> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::vector<double>> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::vector<bool>> const&);
template std::string KeyValueContractBuilderImpl::toString(std::vector<std::vector<std::string>> const&);

std::string KeyValueContractBuilderImpl::anyToString(boost::any const& value) {
  // Matches are exact, without conversion: a long or an empty value falls through to "<unprintable
  // type>".
  if (auto const* v = boost::any_cast<int>(&value)) return scalarText(*v);
  if (auto const* v = boost::any_cast<double>(&value)) return scalarText(*v);
  if (auto const* v = boost::any_cast<float>(&value)) return scalarText(*v);
  if (auto const* v = boost::any_cast<bool>(&value)) return scalarText(*v);
  if (auto const* v = boost::any_cast<std::string>(&value)) return scalarText(*v);
  std::string out;
  if (tryLists<int>(value, out) || tryLists<double>(value, out) || tryLists<float>(value, out) ||
      tryLists<bool>(value, out) || tryLists<std::string>(value, out))
    return out;
  return "<unprintable type>";
}

}  // namespace qarn::mavo
