/*
 * Declares the stateless class that createCalibrationUtilities hands out, covering calibration
 * errors, their spread, and the index-bounds and HPC decorators of a transformation. The lookup of
 * the index-bounds checker is not overridden here but implemented on the base interface.
 */
#pragma once

#include <calibration-core/utilities/i_calibration_utilities.hpp>

namespace qarn::calibration::Utilities {

/// The calibration utilities: no fields.
class CalibrationUtilities : public ICalibrationUtilities {
public:
  double CalcErrorInPPM(ICalibrationTransformatorPtr transformer, double raw, double reference) const override;
  void CalcErrorInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                      std::vector<double> const& references, std::vector<double>& errors) const override;
  // A negative result is a failure mark, not a deviation, and has to be tested for before use.
  double CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                    std::vector<double> const& references) const override;
  // parameters is the number of degrees of freedom the fit used up; it must be smaller than the
  // number of pairs, or the result is -1.
  double CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                    std::vector<double> const& references, std::uint32_t parameters) const override;
  double CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                         std::vector<double> const& references) const override;
  double CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                         std::vector<double> const& references, std::uint32_t parameters) const override;
  // Callers have to go on with the returned transformation, as the bounds of the argument stay the
  // same.
  ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformer, int lower, int upper) const override;
  bool GetIndexBounds(ICalibrationTransformatorPtr transformer, int& lower, int& upper) const override;
  bool HasHPCCorrection(ICalibrationTransformatorPtr const& transformer) const override;
  boost::shared_ptr<ICalibrationTransformatorHPC const> GetHPCCorrectionDecorator(
      ICalibrationTransformatorPtr const& transformer) const override;
};

}  // namespace qarn::calibration::Utilities
