#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <memory>

namespace qarn::calibration {

/// Stateless helpers around the time-of-flight coefficients: the conversion between the c1 and the
/// A1 form, and reading or replacing the main coefficients of TOF1 and TOF2 transformations.
/// Obtained from createCalibrationTOFUtilities.
class ICalibrationTOFUtilities : public virtual ICloneable {
public:
  /// 1e12 / a1, unchecked (0 gives an infinity).
  virtual double TransformA1ToTOFC1(double a1) const = 0;
  /// 1e12 / c1, unchecked (0 gives an infinity).
  virtual double TransformC1ToTOFA1(double c1) const = 0;

  /// c0, c1 and c2 of the transformation's TOF1 functional constants (temperature-compensated ones
  /// too). An empty transformation or other constants throw std::invalid_argument, ending
  /// ": calibration transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr".
  virtual void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2) const = 0;
  /// c0 to c3 and dm of the transformation's TOF2 functional constants. Other constants throw
  /// std::invalid_argument, ending "calibration transformer is not of type
  /// ICalibrationConstantsFunctionalTOF2Ptr.". The outputs are written only on success.
  virtual void GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1, double& c2, double& c3,
                                     double& dm) const = 0;

  /// A new transformation like the given one (createTransformatorLike: same physical constants, index
  /// offset, measurement mode, HPC correction and index bounds) whose TOF1 functional constants have
  /// c0, c1 and c2 replaced. The given transformation is not changed. Other constants throw
  /// std::invalid_argument, ending ": calibration transformer not of type
  /// ICalibrationConstantsFunctionalTOF1Ptr.".
  virtual std::unique_ptr<ICalibrationTransformator> SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0,
                                                                           double c1, double c2) const = 0;
  /// The same for TOF2 constants, replacing c0 to c3 and dm; other constants throw
  /// std::invalid_argument, ending ": calibration transformer not of type
  /// ICalibrationConstantsFunctionalTOF2Ptr.".
  virtual std::unique_ptr<ICalibrationTransformator> SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0,
                                                                           double c1, double c2, double c3,
                                                                           double dm) const = 0;
};

using ICalibrationTOFUtilitiesPtr = boost::shared_ptr<ICalibrationTOFUtilities>;

/// A new time-of-flight utilities object.
ICalibrationTOFUtilitiesPtr createCalibrationTOFUtilities();

}  // namespace qarn::calibration
