#pragma once

#include <boost/any.hpp>

#include <map>
#include <sstream>
#include <string>

namespace qarn::mavo {

/// State and value notation of KeyValueContractBuilder.
class KeyValueContractBuilderImpl {
public:
  KeyValueContractBuilderImpl(bool onlySet, bool skipHidden);

  /// "%d" integers, "%f" floating point, true/false, quoted strings, "[a,b]" lists and
  /// "[[a],[b]]" lists of lists; "<unprintable type>" for anything else and an empty value.
  static std::string anyToString(boost::any const& value);

  /// Text of a list or a list of lists of T, for T = int, float, double, bool, std::string.
  template <class L>
  static std::string toString(L const& list);

  std::ostringstream text;
  bool onlySet;
  bool skipHidden;
  std::map<std::string, std::string> keyValueMap;
};

}  // namespace qarn::mavo
