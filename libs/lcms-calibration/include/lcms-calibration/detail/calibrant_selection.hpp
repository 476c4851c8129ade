#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <map>
#include <vector>

// The search for the calibrant peaks of a run: matching every spectrum's peaks against a reference
// list, choosing a block of connected calibrant spectra, dropping scattered or rare calibrants,
// choosing the best reference list and relaxing the conditions step by step.
namespace qarn::algorithm::lcmscalibration_internal {
/// A run yields a calibrant range only with at least this many calibrants.
inline constexpr std::uint64_t minimalNumberOfCalibrants = 2;
}  // namespace qarn::algorithm::lcmscalibration_internal

namespace qarn::algorithm::details_lcmscalibration {

/// The accepted calibrant peaks of one spectrum by reference position.
using SpectrumCalibrantMap = std::map<std::uint64_t, CalibrantPeakTable::row_type>;

/// The number of calibrants of a selection: the tables with at least one row.
std::uint64_t numberOfCalibrants(std::vector<CalibrantPeakTable> const& tables);

/// The calibrant peaks of one reference list in the spectra first..last: one table per reference
/// position (replaced) and the calibrant spectra (replaced), ascending.
void peaksForPrimaryCalibration(qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first,
                                std::uint64_t last, std::vector<double> const& referenceList,
                                std::vector<CalibrantPeakTable>& tables, std::vector<std::uint64_t>& calibrantSpectra,
                                fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance,
                                bool basePeakCondition);

/// Adds the peak of the reference mass just below the lowest matched one when it lies within the
/// intensity limits (both accepted) and within three times the mean deviation of the matched peaks.
bool additionalWeakCalibrantPeaks(qarn::logging::Logger& logger, LCMSPeaklist const& peaks,
                                  std::vector<double> const& referenceList, MassTolerance<double> const& tolerance,
                                  double retentionTime, SpectrumCalibrantMap& map, double intensityThreshold,
                                  double saturationIntensity);

/// The block of connected candidate spectra around the most intense one, appended to the calibrant
/// spectra and, per reference position, to `tables` (sized by the caller).
void SelectCalibrantsFromDominantRange(qarn::logging::Logger& logger, std::vector<double> const& basePeakIntensities,
                                       std::vector<std::uint64_t> const& candidateSpectra,
                                       std::vector<std::uint64_t>& calibrantSpectra,
                                       std::vector<SpectrumCalibrantMap> const& maps,
                                       fixedSelectionCriteria const& criteria, std::vector<CalibrantPeakTable>& tables);

/// The fallback: ranges of connected candidate spectra tried in order until one yields enough
/// calibrants after both checks.
void SelectCalibrantsFromBestRange(qarn::logging::Logger& logger, std::vector<double> const& basePeakIntensities,
                                   std::vector<std::uint64_t> const& candidateSpectra,
                                   fixedSelectionCriteria const& criteria, std::vector<double> const& referenceList,
                                   std::vector<std::uint64_t>& calibrantSpectra,
                                   std::vector<SpectrumCalibrantMap> const& maps, std::vector<CalibrantPeakTable>& tables);

/// Empties the table of every calibrant whose averaged m/z scatters by more than 5 ppm.
void checkOfSuggestedCalibrants(qarn::logging::Logger& logger, std::vector<CalibrantPeakTable>& tables,
                                std::vector<double> const& referenceList);

/// Empties every table with fewer rows than max(minimal frequency, largest row count / 2).
void frequencyCheckOfSuggestedCalibrants(qarn::logging::Logger& logger, std::vector<CalibrantPeakTable>& tables,
                                         std::uint64_t minimalFrequency);

/// One pass over all reference lists; the position of the best list (the first with the most
/// calibrants), or the number of lists when it has fewer than the criteria's minimum.
std::uint64_t detailedCheckRefMZListsForPrimaryCalibration(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first, std::uint64_t last,
    std::vector<std::vector<double>> const& referenceLists, std::vector<CalibrantPeakTable>& tables,
    std::vector<std::uint64_t>& calibrantSpectra, fixedSelectionCriteria const& criteria,
    MassTolerance<double> const& tolerance, bool basePeakCondition);

/// Up to four passes: with and without the base-peak condition, with the given and with three
/// times the tolerance; `level` tells which pass gave the result (0 to 3).
std::uint64_t checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first, std::uint64_t last,
    std::vector<std::vector<double>> const& referenceLists, std::vector<CalibrantPeakTable>& tables,
    std::vector<std::uint64_t>& calibrantSpectra, fixedSelectionCriteria const& criteria,
    MassTolerance<double> const& tolerance, std::int32_t& level);

}  // namespace qarn::algorithm::details_lcmscalibration
