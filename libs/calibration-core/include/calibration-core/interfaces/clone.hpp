#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace qarn::calibration {

/// A deep copy of `object` typed as T. Throws std::runtime_error when the object's Clone() hands
/// back something that is not a T (a fault in that Clone()); the stray copy is destroyed.
template <class T>
std::unique_ptr<T> clone(T const& object) {
  std::unique_ptr<ICloneable> copy = object.Clone();
  T* typed = rememberedCast<T*>(copy.get());
  if (typed == nullptr) {
    throw std::runtime_error(std::string("Clone() did not return an object of type ") + typeid(T).name() +
                             "; this means there's an error in the object's Clone() implementation.");
  }
  copy.release();
  return std::unique_ptr<T>(typed);
}

/// As above for the pointee; an empty pointer throws std::invalid_argument.
template <class T>
std::unique_ptr<T> clone(boost::shared_ptr<T> const& object) {
  if (!object) throw std::invalid_argument("clone(boost::shared_ptr<T>) expects a non-null pointer");
  return clone<T>(*object);
}

}  // namespace qarn::calibration
