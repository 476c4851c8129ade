#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include <cstdint>
#include <string>

namespace qarn::calibration::Transformation {

/// The layer shared by the time-of-flight models: the transformation template with
/// ConstantsSettingNoAction, the degree of the model's mass polynomial, the readable description
/// and the data part of the text form. Each model adds its name, its constants prefix, its legacy
/// block type, its mass ranges and Clone.
template <class Derived, class MassRawPolicy, class RawIndexPolicy>
class TofTransformator : public Transformator<Derived, MassRawPolicy, RawIndexPolicy, ConstantsSettingNoAction>,
                         public TransformatorFunctionalDegree {
public:
  using Base = Transformator<Derived, MassRawPolicy, RawIndexPolicy, ConstantsSettingNoAction>;

  TofTransformator(std::uint64_t degree, ICalibrationConstantsFunctionalPtr const& functional,
                   ICalibrationConstantsPhysicalPtr const& physical, double indexOffset,
                   IMeasurementModeInfoPtr const& measurementModeInfo);
  TofTransformator(std::uint64_t degree, ICalibrationConstantsFunctionalPtr const& functional,
                   ICalibrationConstantsPhysicalPtr const& physical);

  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  /// Appends the data part: the constants group twice, then one blank. A group is the
  /// temperature-compensation word (strategies 9 and 13), the model's prefix and a blank, then the
  /// physical and the functional constants' text forms. Constants without a text form throw
  /// std::runtime_error ("Functional constants not serializable." / "Physical constants not
  /// serializable.") before anything is appended.
  void SerializeDataToString(std::string& text) const override;
  /// The model's class name.
  virtual char const* getName() const = 0;
  /// Name, "[ " and prefix; the texts of the functional and physical constants and of the
  /// measurement mode (when held); "\tIndex offset[<offset>] "; "\t]"; one line each.
  std::string ToString() const override;

protected:
  /// The legacy block type by whether the functional constants are temperature-compensated and
  /// whether measurement-mode information is held: first generation 1 (neither), 2 (both),
  /// 3 (compensated only), 4 (mode only); second generation 9, 12, 10 and 11.
  int tofSerializeType(bool secondGeneration) const;
};

}  // namespace qarn::calibration::Transformation
