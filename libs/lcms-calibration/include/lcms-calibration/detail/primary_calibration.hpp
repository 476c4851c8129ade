#pragma once

#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <datastructures/closed_interval.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qarn::algorithm::details_lcmscalibration {

/// Fits one new transformation to the averaged calibrants (rows with a NaN m/z have none) by the
/// priority of the configured models: the FTMS recalibration for Fourier-transform references, else
/// the HPC fit or the first applicable TOF2 model, followed by the monotonicity check. `calibrants`
/// receives what the fitting routine reports (its degrees of freedom), `notEnough` tells a lack
/// of calibrants from a numerical failure.
bool primaryCalibration(qarn::logging::Logger& logger, std::vector<double> const& referenceList,
                        AveragedCalibrantTable const& averaged,
                        std::vector<CalibrationCharacteristicsEnums::CalibrationModel::model> const& models,
                        qarn::calibration::ICalibrationTransformatorPtr const& reference,
                        qarn::calibration::ICalibrationTransformatorPtr& calibrated,
                        qarn::calibration::ICalibrationTransformatorPtr& linear, std::uint64_t& calibrants,
                        CalibrationCharacteristicsEnums::CalibrationModel::model& usedModel, bool& notEnough);

/// False when the masses of the transformation decrease or turn negative between index 0 and the
/// index where they reach 5000 (or 4e6), checked every 100 indices.
bool isMonotonicOverIndexAxis(qarn::calibration::ICalibrationTransformator const& transformator);

/// The calibrant tables as the characteristics keep them (m/z, intensity, RT).
void copyCalibrantPeakTable(std::vector<CalibrantPeakTable> const& tables, std::vector<CharacteristicsPeakTable>& out);

}  // namespace qarn::algorithm::details_lcmscalibration

namespace qarn::algorithm::detail_segment_free_calibration {

/// A candidate calibrant peak of the segment-free search.
struct ConsideredPeak {
  double index;
  double mz;
  float intensity;
  double rt;
  bool operator==(ConsideredPeak const&) const = default;
};

/// The most intense peak with lower <= m/z < upper, when its intensity lies strictly between the
/// criteria's intensity threshold and saturation intensity.
std::optional<std::size_t> getIndexOfMaxIntensePeak(qarn::logging::Logger logger, std::span<double const> mz,
                                                    std::span<float const> intensity,
                                                    ClosedInterval<double> const& window,
                                                    fixedSelectionCriteria const& criteria);

/// The peaks of the blocks of consecutive spectra that hold at least `minimalBlockLength` spectra.
std::vector<ConsideredPeak> findConsecutivelyOccuringPeaks(qarn::logging::Logger& logger,
                                                           std::vector<std::uint64_t> const& spectrumIndices,
                                                           std::vector<ConsideredPeak> const& peaks,
                                                           std::uint64_t minimalBlockLength);

/// Per reference position k, the most intense peaks of the spectra of range k that lie in blocks of
/// consecutive spectra, and the candidate spectra of k. Fewer ranges than reference masses throw
/// std::invalid_argument.
void findPrimaryCalibrationPeaksForOneReferenceList(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra,
    std::vector<std::pair<std::uint64_t, std::uint64_t>> const& ranges, std::vector<double> const& referenceList,
    std::vector<CalibrantPeakTable>& tables, std::vector<std::vector<std::uint64_t>>& spectrumLists,
    fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance);

/// A copy keeping, per table, the rows with at least `cutoff` times its largest intensity
/// (truncated toward zero).
std::vector<CalibrantPeakTable> filterCalibrantPeakList(std::vector<CalibrantPeakTable> const& tables, double cutoff);

/// Row k of the averaged table from the unweighted means of one calibrant table, its mean m/z
/// carried from `measured` to `reference` through the index axis; NaN without rows or without
/// `measured` (the retention time k then stays). The index is the mean index carried the same way
/// (the index at which `reference` gives the mass that `measured` gives at the mean index): the
/// peaks were measured under `measured` (the reference compensated to the calibrant spectra's
/// mean temperatures), and the fit over these indices is compensated from the reference's own
/// temperatures afterwards. With `measured` the reference itself the index is the mean index.
void setAverageReferenceAt(CalibrantPeakTable const& table, qarn::calibration::ICalibrationTransformator const* measured,
                           qarn::calibration::ICalibrationTransformator const& reference, AveragedCalibrantTable& averaged,
                           std::vector<double>& retentionTimes, std::size_t k);

/// Temperature-corrected copies of the reference transformation for the mean temperature of the
/// calibrant spectra; empty for Fourier-transform references or when no compensation applies.
std::vector<qarn::calibration::ICalibrationTransformatorPtr> averageCalibrantSegmentTemperatures(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra,
    qarn::calibration::ICalibrationTransformatorPtr const& reference, std::vector<std::uint64_t> const& calibrantSpectra);

}  // namespace qarn::algorithm::detail_segment_free_calibration
