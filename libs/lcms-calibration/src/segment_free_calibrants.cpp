/*
 * Collects the peaks of known reference masses from a run of spectra and condenses each
 * reference's peaks into one row of an averaged table. Peaks are searched spectrum by spectrum in
 * an m/z window, must occur in unbroken runs of spectra, and end up in one table per reference.
 * Such tables can then be thinned by relative intensity and averaged, with the mean index moved to
 * the temperatures of the reference transformator. Position k stands for the same reference mass
 * in the ranges, intervals, tables and spectrum lists, so a reference without peaks keeps its
 * place as an empty table.
 */
#include <lcms-calibration/detail/primary_calibration.hpp>

#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/temperature_steps.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/i_calibration_transformator_ftms.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::detail_segment_free_calibration {

using namespace qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Two binary searches cut the window out of the peak list, so mz has to ascend. Both use
// lower_bound, which makes the lower limit inclusive and the upper one exclusive: for mz {100.0,
// 100.1, 100.2} and a window from 100.0 to 100.2 the slice is [0, 2), and the peak at 100.2 is
// left out.
std::optional<std::size_t> getIndexOfMaxIntensePeak(qarn::logging::Logger logger, std::span<double const> mz,
                                                    std::span<float const> intensity, ClosedInterval<double> const& window,
                                                    fixedSelectionCriteria const& criteria) {
  auto const first = static_cast<std::size_t>(std::lower_bound(mz.begin(), mz.end(), window.lower) - mz.begin());
  auto const last = static_cast<std::size_t>(std::lower_bound(mz.begin(), mz.end(), window.upper) - mz.begin());
  if (first == mz.size()) return std::nullopt;
  if (window.upper < window.lower) LoggerStream(logger, Level::WARN) << "Mz tolerance window too narrow.";
  LoggerStream(logger, Level::DEBUG) << "slice indices=[" << static_cast<std::uint64_t>(first) << ", "
                                     << static_cast<std::uint64_t>(last)
                                     << "]; size of value vector= " << static_cast<std::uint64_t>(mz.size());
  // An inverted window ends here as well, after its warning, because its upper limit cannot be
  // found behind its lower one.
  if (last <= first) return std::nullopt;
  std::size_t best = first;
  // The strict comparison keeps the peak with the lower m/z when two are equally intense.
  for (std::size_t i = first + 1; i < last && i < intensity.size(); ++i)
    if (intensity[i] > intensity[best]) best = i;
  double const v = intensity[best];
  // The limits, both exclusive, are applied to the strongest peak alone. With a threshold of 100
  // and a saturation of 1000, intensities {1200, 500} give no result: the weaker peak does not
  // step in for the saturated one.
  if (v > criteria.intensityThreshold && v < criteria.saturationIntensity) return best;
  return std::nullopt;
}

// Entry i of both vectors describes the same match, and the indices are expected in ascending
// order. For indices {3, 4, 5, 9, 10} and a minimal length of 3, the first three peaks are kept
// and the last two dropped.
std::vector<ConsideredPeak> findConsecutivelyOccuringPeaks(qarn::logging::Logger& logger,
                                                           std::vector<std::uint64_t> const& spectrumIndices,
                                                           std::vector<ConsideredPeak> const& peaks,
                                                           std::uint64_t minimalBlockLength) {
  std::vector<ConsideredPeak> kept;
  std::uint64_t blocks = 0;
  std::size_t const n = std::min(spectrumIndices.size(), peaks.size());
  std::size_t start = 0;
  // Every block of at least the minimal length is kept, the one closed by a gap as well as the last.
  auto const close = [&](std::size_t end) {
    // The second test matters when the minimal length is 0: without it, empty input would count as
    // a block.
    if (end - start >= minimalBlockLength && end > start) {
      kept.insert(kept.end(), peaks.begin() + static_cast<std::ptrdiff_t>(start), peaks.begin() + static_cast<std::ptrdiff_t>(end));
      ++blocks;
    }
  };
  for (std::size_t i = 1; i < n; ++i) {
    // Any step other than +1 ends the block, so a repeated index splits it just as a gap does.
    if (spectrumIndices[i] != spectrumIndices[i - 1] + 1) {
      close(i);
      start = i;
    }
  }
  // The last block has no gap behind it to close it, so it is closed by hand.
  close(n);
  LoggerStream(logger, Level::DEBUG) << "Number of consecutive blocks = " << blocks;
  return kept;
}

// Rebuilds tables and spectrumLists from scratch with one entry per reference mass, whatever they
// held before. Invalid ranges throw, while a reference that matches nothing just leaves its table
// empty.
void findPrimaryCalibrationPeaksForOneReferenceList(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra,
    std::vector<std::pair<std::uint64_t, std::uint64_t>> const& ranges, std::vector<double> const& referenceList,
    std::vector<CalibrantPeakTable>& tables, std::vector<std::vector<std::uint64_t>>& spectrumLists,
    fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance) {
  // Surplus ranges are accepted and ignored; too few would let ranges[k] read past the end.
  if (ranges.size() < referenceList.size())
    QARN_THROW(std::invalid_argument("segment-free calibration: " + std::to_string(ranges.size()) +
                                     " retention-time ranges for " + std::to_string(referenceList.size()) +
                                     " reference masses"));
  tables.assign(referenceList.size(), CalibrantPeakTable{});
  spectrumLists.assign(referenceList.size(), {});
  std::vector<ClosedInterval<double>> intervals;
  details_lcmscalibration::intervalsForReferencePeaks(referenceList, tolerance, intervals);
  auto const& rts = spectra.getColumn<tags::RT>();
  auto const& lists = spectra.getColumn<tags::Peaklist>();
  std::vector<ConsideredPeak> considered;
  std::vector<std::uint64_t> candidates;
  for (std::size_t k = 0; k < referenceList.size(); ++k) {
    auto const [first, last] = ranges[k];
    // Ranges include both ends, hence last must be a valid spectrum index itself.
    if (first > last || last >= spectra.size())
      QARN_THROW(std::invalid_argument("segment-free calibration: spectrum range [" + std::to_string(first) + ", " +
                                       std::to_string(last) + "] outside the " + std::to_string(spectra.size()) +
                                       " spectra"));
    // The required length is capped at one less than the number of spectra in the range, so a
    // short range can still deliver peaks. For spectra 10 to 12 and a configured minimum of 5,
    // blocks of 2 are enough; a range of a single spectrum lowers the requirement to 0.
    std::uint64_t const minimalBlock = std::min<std::uint64_t>(criteria.minimalNumberOfMatchingSpectra, last - first);
    considered.clear();
    candidates.clear();
    for (std::uint64_t i = first; i <= last; ++i) {
      LCMSPeaklist const& peaks = lists[i];
      auto const& mz = peaks.getColumn<tags::MZ>();
      auto const& intensity = peaks.getColumn<tags::Intensity>();
      auto const best = getIndexOfMaxIntensePeak(logger, mz, intensity, intervals[k], criteria);
      if (!best) {
        LoggerStream(logger, Level::DEBUG) << "No mz selection matched for given tolerance, for reference = "
                                           << static_cast<std::uint64_t>(k);
        // The skipped spectrum leaves a gap in candidates, and that gap is what later separates
        // two blocks.
        continue;
      }
      considered.push_back({peaks.getColumn<tags::Index>()[*best], mz[*best], intensity[*best], static_cast<double>(rts[i])});
      // Pushed together with the peak above, since findConsecutivelyOccuringPeaks pairs the two
      // vectors by position.
      candidates.push_back(i);
    }
    std::vector<ConsideredPeak> const kept = findConsecutivelyOccuringPeaks(logger, candidates, considered, minimalBlock);
    for (ConsideredPeak const& p : kept) tables[k].push_back(CalibrantPeakTable::row_type(p.rt, p.mz, p.index, p.intensity));
    LoggerStream(logger, Level::DEBUG) << "Added " << static_cast<std::uint64_t>(kept.size())
                                       << " spectra indices for reference " << static_cast<std::uint64_t>(k);
    // Holds the spectra of all matches, including those whose block was too short, so it can be
    // longer than the table of the same reference.
    spectrumLists[k] = candidates;
  }
}

std::vector<CalibrantPeakTable> filterCalibrantPeakList(std::vector<CalibrantPeakTable> const& tables, double cutoff) {
  std::vector<CalibrantPeakTable> result(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    CalibrantPeakTable const& table = tables[t];
    // An empty column has no largest element to dereference; the result keeps an empty table at
    // this position.
    if (table.empty()) continue;
    auto const& intensity = table.getColumn<tags::Intensity>();
    // Truncated in double: the same value as a 32-bit truncation for every intensity that fits
    // one, and no overflow above 2^31.
    double const largest = std::trunc(static_cast<double>(*std::max_element(intensity.begin(), intensity.end())));
    double const threshold = largest * cutoff;
    for (std::size_t i = 0; i < table.size(); ++i)
      if (static_cast<double>(intensity[i]) >= threshold) result[t].push_back(CalibrantPeakTable::row_type(table.getRow(i)));
  }
  return result;
}

// Overwrites row k of averaged, which must already exist, whereas retentionTimes grows as needed.
void setAverageReferenceAt(CalibrantPeakTable const& table, ICalibrationTransformator const* measured,
                           ICalibrationTransformator const& reference, AveragedCalibrantTable& averaged,
                           std::vector<double>& retentionTimes, std::size_t k) {
  if (k >= averaged.size())
    QARN_THROW(std::out_of_range("setAverageReferenceAt: position " + std::to_string(k) + " outside the " +
                                 std::to_string(averaged.size()) + " rows of the averaged table"));
  double const nan = std::numeric_limits<double>::quiet_NaN();
  auto& sd = averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>()[k];
  auto& mz = averaged.getColumn<tags::MZ>()[k];
  auto& index = averaged.getColumn<tags::Index>()[k];
  auto& intensity = averaged.getColumn<tags::Intensity>()[k];
  // A missing calibrant becomes a row of NaN instead of being removed, so the later rows keep
  // their positions. retentionTimes is left as it was on this path.
  if (table.empty() || measured == nullptr) {
    sd = mz = index = nan;
    intensity = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  auto const mean = [](auto const& column) {
    double sum = 0.0;
    for (auto const v : column) sum += static_cast<double>(v);
    return sum / static_cast<double>(column.size());
  };
  auto const& intensities = table.getColumn<tags::Intensity>();
  mz = reference.DIndexToMass(measured->MassToDIndex(mean(table.getColumn<tags::MZ>())));
  // The mean index belongs to the calibrant spectra's temperatures; the new calibration is fitted
  // at the reference's temperatures (and compensated from them to every spectrum's), so the index
  // is carried over to those. Taken as it is, every temperature-compensated run would end with an
  // m/z error proportional to the distance between the two temperatures.
  double const meanIndex = mean(table.getColumn<tags::Index>());
  index = measured == &reference ? meanIndex : reference.MassToDIndex(measured->DIndexToMass(meanIndex));
  intensity = *std::max_element(intensities.begin(), intensities.end());
  // One value has no spread to estimate, so its deviation is NaN instead of a misleading 0.
  sd = table.size() > 1 ? std::sqrt(qarn::math::weightedVarianceOfMeanCochran(table.getColumn<tags::MZ>(), intensities))
                        : nan;
  // Positions skipped so far are filled with NaN: writing k = 2 into an empty vector gives {NaN,
  // NaN, mean}.
  if (retentionTimes.size() <= k) retentionTimes.resize(k + 1, nan);
  retentionTimes[k] = mean(table.getColumn<tags::RT>());
}

// Yields one transformator, compensated to the mean temperatures of the calibrant spectra, or an
// empty vector if there is no reference, the model is an FTMS one or the compensation is not
// possible. Inconsistent records or spectrum indices out of range still throw from the helpers.
std::vector<ICalibrationTransformatorPtr> averageCalibrantSegmentTemperatures(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, ICalibrationTransformatorPtr const& reference,
    std::vector<std::uint64_t> const& calibrantSpectra) {
  if (!reference) return {};
  ICalibrationTransformatorPtr const copy(clone(*reference).release());
  if (dynamic_cast<ICalibrationTransformatorFTMS const*>(copy.get()) != nullptr) return {};
  std::vector<TemperatureCompensationValues> values;
  if (!details_lcmscalibration::getTemperatureCompensationCoefficientsForSpectra(spectra, reference, values, logger))
    return {};
  TemperatureCompensationValues averaged;
  // Without calibrant spectra, averaged keeps no temperatures, and the count check in the next
  // call rejects it whenever the reference has some.
  details_lcmscalibration::getAveragedTemperatures(values, calibrantSpectra, averaged);
  std::vector<ICalibrationTransformatorPtr> corrected;
  if (!details_lcmscalibration::getTemperatureCorrectedTransformators(logger, copy, getTcFromRefTrafo(reference), {averaged},
                                                                      corrected))
    return {};
  return corrected;
}

}  // namespace qarn::algorithm::detail_segment_free_calibration
