/*
 * Adds the time-of-flight layer on top of the general transformation template: a functional
 * degree, text output for storage and for people, and the number that tells the serialised
 * variants apart. The constants, index offset and measurement mode info are reached through the
 * base accessors. SerializeToString hands the whole object to a shared template, while
 * SerializeDataToString writes the prefix and both sets of constants itself.
 */
#pragma once

// Member definitions of the time-of-flight layer; include beside transformator_base_impl.hpp in a
// model's source file and instantiate TofTransformator<...> explicitly there.

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/transformation/tof_transformator_base.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include "transformation/transformator_base_impl.hpp"

#include <boost/throw_exception.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

template <class D, class MR, class RI>
TofTransformator<D, MR, RI>::TofTransformator(std::uint64_t degree, ICalibrationConstantsFunctionalPtr const& functional,
                                              ICalibrationConstantsPhysicalPtr const& physical, double indexOffset,
                                              IMeasurementModeInfoPtr const& measurementModeInfo)
    : Base(functional, physical, indexOffset, measurementModeInfo), TransformatorFunctionalDegree(degree) {}

// Delegates with an index offset of 0 and an empty mode info pointer, so tofSerializeType reports
// a variant without mode info until one is set.
template <class D, class MR, class RI>
TofTransformator<D, MR, RI>::TofTransformator(std::uint64_t degree, ICalibrationConstantsFunctionalPtr const& functional,
                                              ICalibrationConstantsPhysicalPtr const& physical)
    : TofTransformator(degree, functional, physical, 0.0, IMeasurementModeInfoPtr()) {}

template <class D, class MR, class RI>
void TofTransformator<D, MR, RI>::SerializeToString(std::string& text) const {
  SerializeTransformatorTemplate(*this, text);
}

// Both sets of constants must also implement the serialisation interface, or std::runtime_error is
// thrown. The text is gathered in a local string first, so an exception up to that point leaves
// the caller's text unchanged.
template <class D, class MR, class RI>
void TofTransformator<D, MR, RI>::SerializeDataToString(std::string& text) const {
  auto const* functional = rememberedCast<ICalibrationSerializationConstants const*>(&this->functionalConstants());
  if (functional == nullptr) BOOST_THROW_EXCEPTION(std::runtime_error("Functional constants not serializable."));
  auto const* physical = rememberedCast<ICalibrationSerializationConstants const*>(&this->physicalConstants());
  if (physical == nullptr) BOOST_THROW_EXCEPTION(std::runtime_error("Physical constants not serializable."));

  std::string group;
  int const strategy = this->GetStrategyID();
  // Strategies 9 and 13 each put their own temperature compensation tag before the prefix; for
  // other strategies the group starts at the prefix.
  if (strategy == 9 || strategy == 13) {
    group += strategy == 13 ? "V1.0CTOF2TemperatureCompensatedCalibrationConstants " : "V1.0CTOFTemperatureCompensatedCalibrationConstants ";
  }
  group += this->GetTransformatorSerializePraefix();
  group += ' ';
  // Physical constants go before functional ones, and a reader of this text depends on that order.
  physical->SerializeToString(group);
  functional->SerializeToString(group);
  text += group;
  text += group;
  text += ' ';
}

template <class D, class MR, class RI>
std::string TofTransformator<D, MR, RI>::ToString() const {
  std::ostringstream os;
  os << getName() << "[ " << this->GetTransformatorSerializePraefix() << "\n";
  os << this->functionalConstants().ToString();
  os << this->physicalConstants().ToString();
  // Mode info is optional, so its block is left out when the pointer is null.
  if (IMeasurementModeInfo const* info = this->measurementModeInfo()) os << info->ToString();
  os << "\tIndex offset[" << this->GetIndexOffset() << "] \n";
  os << "\t]\n";
  return os.str();
}

// The number encodes two yes/no facts: temperature-compensated functional constants and the
// presence of mode info. First generation: both 2, compensation only 3, mode info only 4, neither
// 1. Second generation: both 12, mode info only 11, compensation only 10, neither 9.
template <class D, class MR, class RI>
int TofTransformator<D, MR, RI>::tofSerializeType(bool secondGeneration) const {
  bool const compensated =
      rememberedCast<ICalibrationConstantsFunctionalTemperatureCompensation const*>(&this->functionalConstants()) != nullptr;
  bool const reference = this->measurementModeInfo() != nullptr;
  int const firstGeneration = compensated ? (reference ? 2 : 3) : (reference ? 4 : 1);
  if (!secondGeneration) return firstGeneration;
  return 12 - (compensated ? 0 : 1) - (reference ? 0 : 2);
}

}  // namespace qarn::calibration::Transformation
