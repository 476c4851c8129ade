#pragma once

#include <memory>

namespace qarn::calibration {

/// Root of every calibration object (transformations, decorators, constants records, measurement
/// modes). Always inherited virtually, so an object that offers several calibration interfaces has
/// one root; callers move between the interfaces by checked dynamic conversion.
class ICloneable {
public:
  virtual ~ICloneable() = default;

  /// A new, independent deep copy owned by the caller. Use `clone` (clone.hpp) for a typed copy.
  virtual std::unique_ptr<ICloneable> Clone() const = 0;

protected:
  ICloneable() = default;
  ICloneable(ICloneable const&) = default;
  ICloneable& operator=(ICloneable const&) = default;
};

}  // namespace qarn::calibration
