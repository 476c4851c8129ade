#pragma once

#include <string>

namespace qarn::sumformula {

/// A sum formula that can give its text form.
class ISumFormula {
 public:
  /// The formula's text form; the reference stays valid until the formula changes.
  virtual std::string const& operator()() const = 0;
  virtual ~ISumFormula() = default;
};

}  // namespace qarn::sumformula
