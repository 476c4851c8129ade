#pragma once

#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <lcms-calibration/detail/mobility_calibration.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/data_frame.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <memory>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm {

/// The fit's parameters and the two peak-acceptance values: the largest relative deviation of a
/// peak's 1/K0 from its predicted value, and the apex height a peak must exceed.
struct LcmsMobilityCalibrationProcessParameters : detail::MobilityCalibrationParameters {
  double relativeOneOverK0Tolerance = 0.1;
  double intensityThreshold = 5000.0;
};

namespace detail {

/// One mobility calibration of a merged calibrant frame: mobilograms of the reference m/z
/// windows, their largest peaks near the predicted 1/K0, and the fit.
class LcmsMobilityCalibrationProcess {
public:
  /// `callback` receives the events this step reports at once; it may be null only when nothing
  /// is to be reported.
  LcmsMobilityCalibrationProcess(LcmsMobilityCalibrationProcessParameters parameters,
                                 mavo::IAlgorithmCallback const* callback);

  /// Refuses (UnsupportedCalibrationStrategy, reported at once) a transformation that is not a
  /// linear voltage ramp and reference lists of different lengths (ReferenceListsDontMatch);
  /// otherwise finds the peaks and tries the fit, reporting NotEnoughCalibrants at once.
  void process(DataFrame<int, int> const& frame, calibration::ICalibrationTransformatorConstPtr const& mzTrafo,
               calibration::tims::ITransformator const& mobTrafo, CalibrationCharacteristicsMobility& characteristics,
               std::shared_ptr<calibration::tims::ITransformator>& newTrafo) const;

  /// The accepted peaks of the reference m/z windows of `frame`; an empty m/z transformation
  /// throws std::invalid_argument "need non-null m/z trafo".
  MobilityCalibration::Peaks findMobilogramPeaks(DataFrame<int, int> const& frame,
                                                 calibration::tims::ITransformator const& mobTrafo,
                                                 calibration::ICalibrationTransformatorConstPtr const& mzTrafo) const;

  /// The accepted peaks of ready mobilograms (one per reference, in reference order): the largest
  /// peak of each, above the intensity threshold and within the relative 1/K0 tolerance.
  MobilityCalibration::Peaks getMobilogramPeaks(std::vector<std::vector<int>> const& mobilograms,
                                                calibration::tims::ITransformator const& mobTrafo) const;

  /// The events this step reported through the callback, in order.
  std::vector<CalibrationCharacteristicsEnums::ProcessingEventsMobility::events> const& reportedEvents() const {
    return reported_;
  }

private:
  void report(CalibrationCharacteristicsEnums::ProcessingEventsMobility::events event) const;

  LcmsMobilityCalibrationProcessParameters parameters_;
  mavo::IAlgorithmCallback const* callback_;
  MobilityCalibration calibration_;
  mutable std::vector<CalibrationCharacteristicsEnums::ProcessingEventsMobility::events> reported_;
};

}  // namespace detail
}  // namespace qarn::algorithm
