/*
 * Turns a range of spectra into one table of matched peaks per reference mass, then keeps only the
 * tables steady enough to calibrate with. Each spectrum is first reduced to a map from reference
 * position to matched peak. One run of consecutive spectra is then chosen, its maps are poured
 * into the tables, and tables that scatter too much or hold too few peaks are emptied. Table k
 * belongs to reference mass k throughout, so rejection clears a table and never erases it. The
 * outer functions repeat this for several reference lists and for looser matching conditions until
 * enough tables are filled.
 */
#include <lcms-calibration/detail/calibrant_selection.hpp>

#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/find_largest_item.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace qarn::algorithm::details_lcmscalibration {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using CalibrantRow = CalibrantPeakTable::row_type;

namespace {

/// A spectrum's peak list seen as a calibrant table with retention time 0, without copying it.
class PeaklistAsCalibrants {
public:
  // Holds only a reference, so the peak list must outlive this view; here it is passed as a
  // temporary for the length of one search call.
  explicit PeaklistAsCalibrants(LCMSPeaklist const& peaks) : peaks_(peaks) {}
  std::size_t size() const { return peaks_.size(); }
  template <class Tag>
  auto const& getColumn() const {
    return peaks_.getColumn<Tag>();
  }
  // The retention time is a placeholder. Code that keeps such a row must overwrite it with the
  // time of the spectrum, as both callers of the search do.
  CalibrantRow getRow(std::size_t i) const {
    return CalibrantRow(0.0, peaks_.getColumn<tags::MZ>()[i], peaks_.getColumn<tags::Index>()[i],
                        peaks_.getColumn<tags::Intensity>()[i]);
  }

private:
  LCMSPeaklist const& peaks_;
};

// Drops all earlier content and leaves count empty tables, so position k can be addressed even
// when nothing matches reference k.
void resetTables(std::vector<CalibrantPeakTable>& tables, std::size_t count) {
  tables.assign(count, CalibrantPeakTable{});
}

// Adds to what the tables already hold, which lets several spectra accumulate. Keys beyond the
// table count are ignored.
void appendMap(SpectrumCalibrantMap const& map, std::vector<CalibrantPeakTable>& tables) {
  for (auto const& [k, row] : map)
    if (k < tables.size()) tables[k].push_back(row);
}

/// The candidate count both lists cover; a mismatch is logged.
std::size_t candidateCount(qarn::logging::Logger& logger, std::vector<double> const& intensities,
                           std::vector<std::uint64_t> const& indices) {
  // Works on the shorter length after a mismatch, so indexing stays within both lists and the
  // selection goes on despite the logged error.
  if (intensities.size() != indices.size())
    LoggerStream(logger, Level::ERROR) << "internal error with the selection of calibrant peaks"
                                       << " basePeakIntensitiesOfCalibrationSpectra.size() "
                                       << static_cast<std::uint64_t>(intensities.size())
                                       << " does not match indicesOfCalibrationSpectra.size() "
                                       << static_cast<std::uint64_t>(indices.size());
  return std::min(intensities.size(), indices.size());
}

// Both bounds count as inside, and an empty interval list gives false.
bool insideAny(std::vector<ClosedInterval<double>> const& intervals, double mz) {
  return std::any_of(intervals.begin(), intervals.end(), [mz](auto const& i) { return i.lower <= mz && mz <= i.upper; });
}

}  // namespace

// Counts filled tables, not peaks: tables of sizes 5, 0 and 2 give 2. This is the number compared
// with minimalNumberOfCalibrants after a selection.
std::uint64_t numberOfCalibrants(std::vector<CalibrantPeakTable> const& tables) {
  return static_cast<std::uint64_t>(
      std::count_if(tables.begin(), tables.end(), [](CalibrantPeakTable const& t) { return !t.empty(); }));
}

// Collects the per-spectrum maps first, tries the run around the strongest candidate, and falls
// back to testing the runs one by one if too few tables survive the checks. The range first to
// last is inclusive, and tables and calibrantSpectra are overwritten.
void peaksForPrimaryCalibration(qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first,
                                std::uint64_t last, std::vector<double> const& referenceList,
                                std::vector<CalibrantPeakTable>& tables, std::vector<std::uint64_t>& calibrantSpectra,
                                fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance,
                                bool basePeakCondition) {
  std::vector<ClosedInterval<double>> intervals;
  intervalsForReferencePeaks(referenceList, tolerance, intervals);
  resetTables(tables, referenceList.size());
  calibrantSpectra.clear();
  std::vector<std::uint64_t> candidates;
  std::vector<double> candidateIntensities;
  // Clamps to the final spectrum. With no spectra the subtraction would wrap around, so last
  // becomes 0 and the loop's second condition stops it at once.
  last = std::min<std::uint64_t>(last, spectra.empty() ? 0 : spectra.size() - 1);
  // Indexed by absolute spectrum number, not by offset from first. Spectra that are skipped or lie
  // before first keep an empty map.
  std::vector<SpectrumCalibrantMap> maps(spectra.empty() ? 0 : last + 1);

  auto const& rts = spectra.getColumn<tags::RT>();
  auto const& lists = spectra.getColumn<tags::Peaklist>();
  CalibrantPeakTable found;  // scratch, reused for every spectrum
  for (std::uint64_t i = first; i <= last && i < spectra.size(); ++i) {
    LCMSPeaklist const& peaks = lists[i];
    if (peaks.empty()) continue;
    auto const& intensities = peaks.getColumn<tags::Intensity>();
    if (basePeakCondition) {
      // Position of the most intense peak of the whole spectrum. With the base peak condition on,
      // a spectrum counts only if that peak lies in one of the reference intervals.
      auto const base = std::max_element(intensities.begin(), intensities.end()) - intensities.begin();
      if (!insideAny(intervals, peaks.getColumn<tags::MZ>()[static_cast<std::size_t>(base)])) continue;
    }
    found.clear();
    // Row k of the result is used below as the match for interval k, and so for reference mass k.
    // The scratch table is cleared first so that rows of the previous spectrum cannot shift these
    // positions.
    utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(PeaklistAsCalibrants(peaks), intervals, found,
                                                                           0.8, true);
    auto const& foundIntensity = found.getColumn<tags::Intensity>();
    double maxIntensity = 0.0;
    for (float const v : foundIntensity) {
      double const w = v;
      // Saturated peaks are left out of the maximum, as they would otherwise raise the relative
      // threshold for the usable ones.
      if (w > 0.0 && w < criteria.saturationIntensity) maxIntensity = std::max(maxIntensity, w);
    }
    // A peak must exceed both 1 % of the strongest usable match and the configured threshold. With
    // a maximum of 50000 and a configured 200 the limit is 500; with a configured 1000 it is 1000.
    double const threshold = std::max(0.01 * maxIntensity, criteria.intensityThreshold);
    auto const accepted = [&](std::size_t k) {
      double const w = foundIntensity[k];
      return w > threshold && w < criteria.saturationIntensity;
    };
    std::uint64_t acceptedCount = 0;
    for (std::size_t k = 0; k < found.size(); ++k)
      if (accepted(k)) ++acceptedCount;
    // Decided before the additional weak peak is looked for, so that peak cannot help a spectrum
    // reach the minimum.
    if (acceptedCount < criteria.minimalNumberOfCalibrants) continue;

    SpectrumCalibrantMap map;
    double const rt = rts[i];
    for (std::size_t k = 0; k < found.size(); ++k) {
      if (!accepted(k)) continue;
      CalibrantRow row(found.getRow(k));
      row.get<tags::RT>() = rt;
      // The key is the reference position k, which stays valid although rejected positions leave
      // gaps between the keys.
      map.emplace(k, std::move(row));
    }
    // The two candidate lists grow in step and in ascending spectrum order, which the run
    // detection depends on. The intensity stored is that of the strongest usable match, not of the
    // spectrum's base peak.
    candidates.push_back(i);
    candidateIntensities.push_back(maxIntensity);
    additionalWeakCalibrantPeaks(logger, peaks, referenceList, tolerance, rt, map, criteria.intensityThreshold,
                                 criteria.saturationIntensity);
    maps[i] = std::move(map);
  }

  SelectCalibrantsFromDominantRange(logger, candidateIntensities, candidates, calibrantSpectra, maps, criteria, tables);
  auto const minimalFrequency = static_cast<std::uint64_t>(static_cast<std::int64_t>(criteria.minimalFrequencyOfCalibrants));
  // Scatter is checked before frequency, so a large but scattered table is already empty when the
  // frequency limit is derived from the largest one.
  checkOfSuggestedCalibrants(logger, tables, referenceList);
  frequencyCheckOfSuggestedCalibrants(logger, tables, minimalFrequency);
  // The fallback reuses the maps built above, so no spectrum is searched again.
  if (numberOfCalibrants(tables) < criteria.minimalNumberOfCalibrants) {
    SelectCalibrantsFromBestRange(logger, candidateIntensities, candidates, criteria, referenceList, calibrantSpectra, maps,
                                  tables);
    checkOfSuggestedCalibrants(logger, tables, referenceList);
    frequencyCheckOfSuggestedCalibrants(logger, tables, minimalFrequency);
  }
}

// Tries to add one match for the reference mass just before the map's first key, and returns true
// only if it did. The peak has to deviate from its reference by an amount in keeping with the
// matches already found in the same spectrum.
bool additionalWeakCalibrantPeaks(qarn::logging::Logger&, LCMSPeaklist const& peaks,
                                  std::vector<double> const& referenceList, MassTolerance<double> const& tolerance,
                                  double retentionTime, SpectrumCalibrantMap& map, double intensityThreshold,
                                  double saturationIntensity) {
  // An empty map offers no deviations to compare with, and key 0 has no predecessor; subtracting 1
  // from it would wrap around.
  if (map.empty() || map.begin()->first == 0) return false;
  std::uint64_t const target = map.begin()->first - 1;
  if (target >= referenceList.size()) return false;
  double const referenceMass = referenceList[target];
  std::vector<ClosedInterval<double>> interval;
  intervalsForReferencePeaks({referenceMass}, tolerance, interval);
  CalibrantPeakTable best;
  utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(PeaklistAsCalibrants(peaks), interval, best, 0.8,
                                                                         true);
  double const intensity = best.getColumn<tags::Intensity>()[0];
  // Only the configured threshold applies here, not the 1 % rule, so a peak too weak for the first
  // pass can still be added. Values equal to either limit are allowed.
  if (intensity < intensityThreshold || intensity > saturationIntensity) return false;
  double sumDeviation = 0.0;
  for (auto const& [k, row] : map) sumDeviation += std::abs(row.get<tags::MZ>() - referenceList[k]);
  double const meanDeviation = sumDeviation / static_cast<double>(map.size());
  double const mz = best.getColumn<tags::MZ>()[0];
  // Deviations of 0.001 and 0.003 give a mean of 0.002, so the new peak must lie closer than 0.006
  // to its reference. If the existing matches deviate by exactly 0, nothing can pass.
  if (3.0 * meanDeviation > std::abs(referenceMass - mz)) {
    CalibrantRow row(best.getRow(0));
    row.get<tags::RT>() = retentionTime;
    map.emplace(target, std::move(row));
    return true;
  }
  return false;
}

// Finds the strongest unsaturated candidate within a long enough run and extends from it in both
// directions while the spectra stay consecutive and intense. The tables must already be sized,
// since matches are appended. On an early return, tables and calibrantSpectra stay as they were.
void SelectCalibrantsFromDominantRange(qarn::logging::Logger& logger, std::vector<double> const& basePeakIntensities,
                                       std::vector<std::uint64_t> const& candidateSpectra,
                                       std::vector<std::uint64_t>& calibrantSpectra,
                                       std::vector<SpectrumCalibrantMap> const& maps,
                                       fixedSelectionCriteria const& criteria, std::vector<CalibrantPeakTable>& tables) {
  if (basePeakIntensities.empty() && candidateSpectra.empty()) return;
  std::size_t const n = candidateCount(logger, basePeakIntensities, candidateSpectra);
  std::uint64_t const minimalRun = criteria.minimalNumberOfMatchingSpectra;

  // Candidates in runs of consecutive spectra of at least the minimal length.
  std::vector<std::size_t> kept;
  // Candidates 4, 5, 6, 9, 10 with a minimal run of 3 leave positions 0, 1 and 2 in kept. These
  // are positions in the candidate lists, not spectrum numbers.
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && candidateSpectra[end] == candidateSpectra[end - 1] + 1) ++end;
    if (end - start >= minimalRun)
      for (std::size_t c = start; c < end; ++c) kept.push_back(c);
    start = end;
  }
  if (kept.empty()) return;

  // The value kept.size() means that no dominant candidate has been found yet; it is still there
  // after the loop if every intensity is 0 or saturated. Among equal maxima the first wins.
  std::size_t d = kept.size();
  double dominant = 0.0;
  for (std::size_t m = 0; m < kept.size(); ++m) {
    double const v = basePeakIntensities[kept[m]];
    if (v > 0.0 && v < criteria.saturationIntensity && (d == kept.size() || v > dominant)) {
      d = m;
      dominant = v;
    }
  }
  if (d == kept.size()) return;
  // Neighbours below 5 % of the dominant intensity end the range. For 400, 1000, 30, 900 the limit
  // is 50, so the range covers 400 and 1000, and 900 is not reached past the gap.
  double const threshold = 0.05 * dominant;
  auto const spectrumAt = [&](std::size_t m) { return candidateSpectra[kept[m]]; };
  LoggerStream(logger, Level::TRACE) << "metaIndex... " << static_cast<std::uint64_t>(d) << " index of dominant spectrum "
                                     << spectrumAt(d);
  LoggerStream(logger, Level::TRACE) << "MaxIntensityOfCalibrants " << dominant << " threshold " << threshold
                                     << " saturationIntensity " << criteria.saturationIntensity;
  // Neighbours in kept may belong to different runs, so adjacency of the spectrum numbers is
  // tested again at each step.
  std::size_t f = d, l = d;
  while (f > 0 && spectrumAt(f - 1) + 1 == spectrumAt(f) && basePeakIntensities[kept[f - 1]] >= threshold) --f;
  while (l + 1 < kept.size() && spectrumAt(l) + 1 == spectrumAt(l + 1) && basePeakIntensities[kept[l + 1]] >= threshold)
    ++l;
  LoggerStream(logger, Level::TRACE) << "SelectCalibrantsFromDominantRange: metaIndexFirst, Last, indexFirst, Last "
                                     << static_cast<std::uint64_t>(f) << " " << static_cast<std::uint64_t>(l) << " "
                                     << spectrumAt(f) << " " << spectrumAt(l);
  // The intensity limit can cut a run that was long enough before, so its length is tested a
  // second time.
  if (l - f + 1 < minimalRun) {
    LoggerStream(logger, Level::TRACE) << "calibrants rejected, not enough connected spectra with enough calibrants";
    return;
  }
  for (std::size_t m = f; m <= l; ++m) {
    std::uint64_t const s = spectrumAt(m);
    calibrantSpectra.push_back(s);
    if (s < maps.size()) appendMap(maps[s], tables);
  }
}

// Splits the candidates into runs of consecutive spectra and tries them in turn, each with freshly
// emptied tables, until one leaves enough filled tables after both checks. If none does, the
// outputs hold the last run tried; if there was no run to try, they are unchanged.
void SelectCalibrantsFromBestRange(qarn::logging::Logger& logger, std::vector<double> const& basePeakIntensities,
                                   std::vector<std::uint64_t> const& candidateSpectra,
                                   fixedSelectionCriteria const& criteria, std::vector<double> const& referenceList,
                                   std::vector<std::uint64_t>& calibrantSpectra,
                                   std::vector<SpectrumCalibrantMap> const& maps, std::vector<CalibrantPeakTable>& tables) {
  if (basePeakIntensities.empty() && candidateSpectra.empty()) return;
  std::size_t const n = candidateCount(logger, basePeakIntensities, candidateSpectra);
  std::uint64_t const minimalRun = criteria.minimalNumberOfMatchingSpectra;

  struct Range {
    double key;
    std::uint64_t first, last;
  };
  std::vector<Range> ranges;
  double key = 0.0;
  bool open = false;
  std::uint64_t first = 0, last = 0;
  auto const record = [&] {
    if (open && last - first >= minimalRun) ranges.push_back({key, first, last});
  };
  for (std::size_t c = 0; c < n; ++c) {
    std::uint64_t const s = candidateSpectra[c];
    // A candidate without matches is passed over and so breaks the run, because the next number no
    // longer follows last directly.
    if (s >= maps.size() || maps[s].empty()) continue;
    if (open && s == last + 1) {
      last = s;
    } else {
      record();
      open = true;
      first = last = s;
    }
    key += basePeakIntensities[c];
  }
  // The loop records a run only when the next one starts, so the final run has to be recorded
  // here.
  record();
  std::stable_sort(ranges.begin(), ranges.end(), [](Range const& a, Range const& b) { return a.key < b.key; });

  auto const minimalFrequency = static_cast<std::uint64_t>(static_cast<std::int64_t>(criteria.minimalFrequencyOfCalibrants));
  for (Range const& r : ranges) {
    calibrantSpectra.clear();
    resetTables(tables, referenceList.size());
    // Both ends are inclusive. Each number in between was itself a candidate with a filled map, so
    // indexing maps needs no further test.
    for (std::uint64_t s = r.first; s <= r.last; ++s) {
      calibrantSpectra.push_back(s);
      appendMap(maps[s], tables);
    }
    checkOfSuggestedCalibrants(logger, tables, referenceList);
    frequencyCheckOfSuggestedCalibrants(logger, tables, minimalFrequency);
    if (numberOfCalibrants(tables) >= criteria.minimalNumberOfCalibrants) return;
  }
}

// Empties each table whose averaged m/z is too uncertain. The distance between average and
// reference is only logged and plays no part in the decision.
void checkOfSuggestedCalibrants(qarn::logging::Logger& logger, std::vector<CalibrantPeakTable>& tables,
                                std::vector<double> const& referenceList) {
  AveragedCalibrantTableRT averaged;
  averagePeaksForPrimaryCalibration(tables, averaged);
  auto const& mz = averaged.getColumn<tags::MZ>();
  auto const& sd = averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>();
  std::size_t const n = std::min(referenceList.size(), tables.size());
  for (std::size_t k = 0; k < n; ++k) {
    double const r = referenceList[k];
    // A NaN reference mass gives no ppm scale, so its table is left untouched.
    if (std::isnan(r)) continue;
    double const a = mz[k];
    double const s = sd[k];
    LoggerStream(logger, Level::TRACE) << "checkOfSC: refMZ " << r << " deviation avgMZ " << a - r << " "
                                       << (a - r) * 1e6 / r << " ppm " << " stdDevAvgMZ " << s << " " << s * 1e6 / r
                                       << " ppm";
    // The limit is 5 ppm of the reference mass: at 1000 an uncertainty of 0.006 is 6 ppm and
    // clears the table, while 0.004 keeps it. A table with fewer than two peaks has a NaN here,
    // the comparison is false, and it stays.
    if (s * 1e6 / r > 5.0) tables[k].clear();
  }
}

// Empties tables that hold far fewer peaks than the fullest one. A peak count equals the number of
// selected spectra in which that reference mass was matched.
void frequencyCheckOfSuggestedCalibrants(qarn::logging::Logger& logger, std::vector<CalibrantPeakTable>& tables,
                                         std::uint64_t minimalFrequency) {
  if (tables.empty()) return;
  std::uint64_t largest = 0;
  for (auto const& t : tables) largest = std::max<std::uint64_t>(largest, t.size());
  // Integer division: sizes 9, 4 and 3 with a minimum of 3 give a limit of 4, so only the table
  // with 3 peaks is cleared.
  std::uint64_t const limit = std::max(minimalFrequency, largest / 2);
  for (auto& t : tables) {
    LoggerStream(logger, Level::TRACE) << "freqCheckOfSC: frequency= " << static_cast<std::uint64_t>(t.size());
    if (t.size() < limit) t.clear();
  }
}

// Runs the whole selection once per reference list and hands out the result of the list with the
// most filled tables. The return value is that list's position; a value equal to the number of
// lists means that none was good enough.
std::uint64_t detailedCheckRefMZListsForPrimaryCalibration(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first, std::uint64_t last,
    std::vector<std::vector<double>> const& referenceLists, std::vector<CalibrantPeakTable>& tables,
    std::vector<std::uint64_t>& calibrantSpectra, fixedSelectionCriteria const& criteria,
    MassTolerance<double> const& tolerance, bool basePeakCondition) {
  std::size_t const lists = referenceLists.size();
  std::vector<std::vector<CalibrantPeakTable>> perList(lists);
  std::vector<std::vector<std::uint64_t>> spectraPerList(lists);
  std::vector<std::uint64_t> matches(lists, 0);
  for (std::size_t j = 0; j < lists; ++j) {
    peaksForPrimaryCalibration(logger, spectra, first, last, referenceLists[j], perList[j], spectraPerList[j], criteria,
                               tolerance, basePeakCondition);
    matches[j] = numberOfCalibrants(perList[j]);
  }
  for (std::size_t j = 0; j < lists; ++j)
    if (matches[j] > 0)
      LoggerStream(logger, Level::INFO) << "Reference m/z list # " << static_cast<std::uint64_t>(j) << " gives "
                                        << matches[j] << " matches";
  // Cleared before the decision so that a failure leaves both outputs empty and not filled by an
  // earlier attempt.
  tables.clear();
  calibrantSpectra.clear();
  if (lists == 0) return 0;
  // Of several lists with the same number of matches the first is taken, so the order of the lists
  // matters.
  std::size_t const best = static_cast<std::size_t>(std::max_element(matches.begin(), matches.end()) - matches.begin());
  if (matches[best] < criteria.minimalNumberOfCalibrants) {
    LoggerStream(logger, Level::DEBUG) << "No best reference list could be determined ("
                                       << static_cast<std::uint64_t>(best) << ")";
    return lists;
  }
  tables = std::move(perList[best]);
  calibrantSpectra = std::move(spectraPerList[best]);
  LoggerStream(logger, Level::INFO) << "Index of best reference list: " << static_cast<std::uint64_t>(best);
  // With a required minimum of 0 the best list may have no spectra at all, and front and back
  // would then be invalid.
  if (!calibrantSpectra.empty()) {
    auto const& rt = spectra.getColumn<tags::RT>();
    LoggerStream(logger, Level::INFO) << "Range of calibration spectra: [" << calibrantSpectra.front() << ","
                                      << calibrantSpectra.back() << "] idx / [" << rt[calibrantSpectra.front()] << ","
                                      << rt[calibrantSpectra.back()] << "] s";
  }
  return best;
}

// Repeats the list comparison with looser conditions and stops at the first pass that succeeds.
// After a complete failure the result of the fourth pass is returned and level is 3.
std::uint64_t checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
    qarn::logging::Logger& logger, LCMSSpectrumTable const& spectra, std::uint64_t first, std::uint64_t last,
    std::vector<std::vector<double>> const& referenceLists, std::vector<CalibrantPeakTable>& tables,
    std::vector<std::uint64_t>& calibrantSpectra, fixedSelectionCriteria const& criteria,
    MassTolerance<double> const& tolerance, std::int32_t& level) {
  level = 0;
  auto const succeeded = [&](std::uint64_t position) {
    return position < referenceLists.size() && numberOfCalibrants(tables) >= criteria.minimalNumberOfCalibrants;
  };
  MassTolerance<double> wide = tolerance;
  wide.value *= 3.0;
  struct Pass {
    char const* line;
    bool basePeak;
    MassTolerance<double> const* tolerance;
  };
  // Ordered from strictest to loosest, with the base peak condition dropped before the tolerance
  // is widened. The order matches that of kConstraintNames, and the pointers refer to locals and
  // parameters that outlive the loop.
  Pass const passes[] = {
      {"checkRefMZListsForPrimaryCalibration with base peak constraint and tight tolerance: ", true, &tolerance},
      {"not enough calibrants found, doing it again without base peak constraint", false, &tolerance},
      {"not enough calibrants found, doing it again with 3*tolerance and base peak constraint", true, &wide},
      {"not enough calibrants found, doing it again with 3*tolerance and without base peak constraint", false, &wide},
  };
  std::uint64_t position = referenceLists.size();
  for (std::int32_t p = 0; p < 4; ++p) {
    LoggerStream(logger, Level::INFO) << passes[p].line;
    position = detailedCheckRefMZListsForPrimaryCalibration(logger, spectra, first, last, referenceLists, tables,
                                                            calibrantSpectra, criteria, *passes[p].tolerance,
                                                            passes[p].basePeak);
    // Set before the success test, so level names the last pass run whether or not it succeeded.
    level = p;
    if (succeeded(position)) return position;
  }
  return position;
}

}  // namespace qarn::algorithm::details_lcmscalibration
