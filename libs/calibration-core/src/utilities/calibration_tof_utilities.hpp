/*
 * Declares the stateless class that createCalibrationTOFUtilities hands out; the number of
 * constants in a call picks the overload, three for TOF1 and five for TOF2.
 */
#pragma once

#include <calibration-core/utilities/i_calibration_tof_utilities.hpp>

namespace qarn::calibration::Utilities {

/// The time-of-flight utilities: no fields.
class CalibrationTOFUtilities : public virtual ICalibrationTOFUtilities {
public:
  // With no fields to carry over, a clone behaves just like the object it came from.
  std::unique_ptr<ICloneable> Clone() const override;
  double TransformA1ToTOFC1(double a1) const override;
  double TransformC1ToTOFA1(double c1) const override;
  void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2) const override;
  void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2, double& c3,
                             double& dm) const override;
  // The result belongs to the caller and has to be used in place of the argument, which keeps its
  // old constants.
  std::unique_ptr<ICalibrationTransformator> SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0,
                                                                   double c1, double c2) const override;
  std::unique_ptr<ICalibrationTransformator> SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0,
                                                                   double c1, double c2, double c3, double dm) const override;
};

}  // namespace qarn::calibration::Utilities
