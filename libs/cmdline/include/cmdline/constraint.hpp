#pragma once

#include <string>

namespace TCLAPS {

/// Restricts the values a value option accepts.
template <class T>
class Constraint {
public:
  /// Text for messages.
  virtual std::string description() const = 0;
  /// Value placeholder of usage texts.
  virtual std::string shortID() const = 0;
  /// True when the value is allowed.
  virtual bool check(const T& value) const = 0;
  virtual ~Constraint() = default;
};

}  // namespace TCLAPS
