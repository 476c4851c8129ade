#pragma once

#include <lcms-calibration/lcms_calibration_configuration.hpp>
#include <lcms-calibration/lcms_calibration_processing.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/mpl/vector.hpp>
#include <boost/pointer_cast.hpp>

namespace qarn::algorithm {

/// The m/z recalibration body over its input table, output table and diagnostics record. The
/// configuration (parameters, events, text form) is the same for every instance; the processing
/// works on the LC-MS spectrum table and the LC-MS characteristics record.
template <class LCMSIn, class LCMSOut, class CalibrationCharacteristics>
class LCMSCalibration : public LCMSCalibrationConfiguration {
public:
  using input_type = LCMSIn;
  using output_type = LCMSOut;
  using characteristics_type = CalibrationCharacteristics;
  using Collection = lcms_calibration_detail::TrafoCollection;
  using input_typelist = boost::mpl::vector<LCMSIn, qarn::calibration::ICalibrationTransformatorConstPtr>;
  using output_typelist = boost::mpl::vector<LCMSOut, CalibrationCharacteristics>;

  /// Recalibrates the run `in` against the configured reference masses into `out` (empty on
  /// entry) and fills `record`. Failures are processing events named after the event, thrown after
  /// the event is appended to the record; most leave a copy of the input in `out`. A requested
  /// cancellation ends the call normally with `out` untouched.
  void process(LCMSIn const& in, TrafoPtr const& reference, LCMSOut& out, CalibrationCharacteristics& record) const {
    lcms_calibration_detail::process(*this, in, reference, out, record);
  }

  /// The same with the run's reference transformation as a node hands it over: read only. The
  /// processing never changes the reference, it only reads its constants and temperatures.
  void process(LCMSIn const& in, qarn::calibration::ICalibrationTransformatorConstPtr const& reference, LCMSOut& out,
               CalibrationCharacteristics& record) const {
    lcms_calibration_detail::process(*this, in, boost::const_pointer_cast<qarn::calibration::ICalibrationTransformator>(reference),
                                     out, record);
  }

  void processWithTrafoAndRangeOutput(LCMSIn const& in, TrafoPtr const& reference, Collection& collection, LCMSOut& out,
                                      CalibrationCharacteristics& record,
                                      std::pair<std::int32_t, std::int32_t>& range) const {
    lcms_calibration_detail::processWithTrafoAndRangeOutput(*this, in, reference, collection, out, record, range);
  }

  void processWithRtSegments(LCMSIn const& in, TrafoPtr const& reference, Collection collection, LCMSOut& out,
                             CalibrationCharacteristics& record) const {
    lcms_calibration_detail::processWithRtSegments(*this, in, reference, std::move(collection), out, record);
  }

  static void recalibratePeaks(LCMSIn const& in, std::vector<TrafoPtr> const& transformators, LCMSOut& out) {
    lcms_calibration_detail::recalibratePeaks(in, transformators, out);
  }

  static void copyInputToOutput(LCMSIn const& in, LCMSOut& out, Collection& collection) {
    lcms_calibration_detail::copyInputToOutput(in, out, collection);
  }
};

}  // namespace qarn::algorithm
