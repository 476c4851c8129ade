#pragma once

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/lcms_calibration_configuration.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/lcms_collection.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The processing of one run by the m/z recalibration body: calibration-segment and segment-free
// mode, the temperature step and the recalibration of every peak from its raw index.
namespace qarn::algorithm::lcms_calibration_detail {

using TrafoCollection = LCMSCollection<TrafoPtr, double>;

/// A new row with the spectrum's RT, running number and identifier, its peaks' indices and
/// intensities, m/z values computed from the indices by `transformator`, and that transformator.
LCMSSpectrumTable::row_type applyNewTransformatorToOuterRow(LCMSSpectrumTable::const_reference row,
                                                            TrafoPtr const& transformator);

/// Appends one recalibrated row per input row (row i under transformators[i]). A list whose length
/// differs from the row count throws std::invalid_argument.
void recalibratePeaks(LCMSSpectrumTable const& in, std::vector<TrafoPtr> const& transformators, LCMSSpectrumTable& out);

/// The output becomes a row-by-row copy of the input (sharing its transformation objects); the
/// collection receives the input's transformations and retention times.
void copyInputToOutput(LCMSSpectrumTable const& in, LCMSSpectrumTable& out, TrafoCollection& collection);

/// Standard deviations of averaged calibrant m/z (Da) below this are taken as no scatter at all.
inline constexpr double kNegligibleScatter = 1e-9;

/// The scatter filter's marks: an entry is accepted when median * (1 + multiplicator), or
/// kNegligibleScatter when that is larger, is strictly greater than it. Entries that are not
/// numbers are left out of the median and never accepted.
std::vector<bool> acceptedByMedianScatter(std::vector<double> const& standardDeviations, double multiplicator);

/// Calibration-segment mode. `range` receives the first and last spectrum of the calibrant RT
/// range. Failures are processing events (see LCMSCalibration::process).
void processWithTrafoAndRangeOutput(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                                    TrafoPtr const& reference, TrafoCollection& collection, LCMSSpectrumTable& out,
                                    CalibrationCharacteristicsLCMS& record, std::pair<std::int32_t, std::int32_t>& range);

/// Segment-free mode: one RT window per reference mass of the first list.
void processWithRtSegments(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                           TrafoPtr const& reference, TrafoCollection collection, LCMSSpectrumTable& out,
                           CalibrationCharacteristicsLCMS& record);

/// The whole call of the body: the mode chosen by the configuration.
void process(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in, TrafoPtr const& reference,
             LCMSSpectrumTable& out, CalibrationCharacteristicsLCMS& record);

}  // namespace qarn::algorithm::lcms_calibration_detail
