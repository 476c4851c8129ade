// The isotope envelope search of MsDeconvolutionV2: from one anchor peak and a charge, walk the
// m/z order to the left and to the right collecting peaks at the isotope spacing whose width and
// height fit.
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// Stands for "nothing found": findBestIsotopePeak leaves its output alone when no peak qualifies,
// so the callers preset it to this value.
constexpr std::size_t noPosition = std::numeric_limits<std::size_t>::max();
// The search reaches further than most acceptance limits, so a peak slightly off position is seen
// and ends the walk instead of counting as a missing isotope.
constexpr double searchWindowFactor = 1.5;
constexpr double resolutionMargin = 0.95;
constexpr double gapNarrowing = 0.85;
constexpr double weakPeakLimit = 0.025;

struct PeakValues {
  double mz;
  float intensity;
  double fwhm;
};

PeakValues valuesOf(MsDeconvolutionPeak const& peak) {
  auto const row = peak.getRow();
  return {row.get<tags::MZ>(), row.get<tags::Intensity>(), row.get<tags::FWHM<tags::MZ>>()};
}

}  // namespace

// A position counts along mzOrder_, which holds row numbers of list_->peaks. Adjacent positions
// are therefore neighbours in m/z, not in row order, and the two kinds of index must not be mixed.
MsDeconvolutionPeak const& MsDeconvolutionV2::peakAt(std::size_t position) const {
  return list_->peaks.getRow(mzOrder_[position]);
}

// For an ion trap the width shrinks by 2 % per charge and then by a tenth: 0.5 at charge 2 gives
// 0.5 * 0.96 * 0.9 = 0.432.
double MsDeconvolutionV2::getEstimatedWidthForIsotopeResolution(int z) const {
  if (params_.instrumentType == InstrumentType::IonTrap) return params_.peakWidth * (1.0 - 0.02 * z) * 0.9;
  return params_.peakWidth;
}

double MsDeconvolutionV2::getMassTolerance(double mz, int z) const {
  double w = params_.peakWidthEstimator.getEstimatedPeakWidthInDa(mz);
  // Two parts local estimate and one part general peak width, narrowed by 2 % per charge.
  if (params_.instrumentType == InstrumentType::IonTrap) w = ((2.0 * w + params_.peakWidth) / 3.0) * (1.0 - 0.02 * z);
  double const factor = 0.9 * 0.05;
  // The two 0.05 cancel, leaving 0.9 * w + 0.005; a width of 0.02 gives a tolerance of 0.023.
  return w * factor / 0.05 + 0.005;
}

// The results cap the steps to each side; a walk may end earlier. A mass of 10000 gives h = 1, so
// left is 7 (from 7.5) and right is 12 (from 12.5).
std::pair<unsigned, unsigned> MsDeconvolutionV2::estimateNumberOfIsotopes(double mz, int z) const {
  double const mass = mz * z - z * protonMass;
  double const h = 15000.0 / (5000.0 + mass);
  unsigned left = truncateToUnsigned(0.0006 * mass + h + 0.5);
  unsigned const right = truncateToUnsigned(0.001 * mass + h + 1.5);
  // A light peptide anchor is taken as its own monoisotopic peak.
  if (params_.proteomics && mass <= monoisotopicMassLimit_) left = 0;
  return {left, right};
}

// Only a peak clearly wider than the estimate for its m/z is held against the isotope spacing; one
// of normal width passes whatever the spacing. Outside ion traps, with an estimate of 0.03 and a
// spacing of 0.5, a width of 0.2 passes and 0.3 fails.
bool MsDeconvolutionV2::isPeakResolved(MsDeconvolutionPeak const& peak, double spacing) const {
  PeakValues const v = valuesOf(peak);
  double const w = params_.peakWidthEstimator.getEstimatedPeakWidthInDa(v.mz);
  if (params_.instrumentType == InstrumentType::IonTrap) {
    if (v.fwhm > 1.5 * w + 0.1) return v.fwhm <= 0.75 * spacing;
  } else if (v.fwhm > 1.333 * w) {
    return v.fwhm <= 0.5 * spacing;
  }
  return true;
}

// With proteomics set, index 0 of the component is the main peak. Otherwise the most intense peak
// wins, and among equals the one with the lowest index.
void MsDeconvolutionV2::determineMainPeak(MsDeconvolutionComponent& component, int) const {
  MsDeconvolutionPeakList const& peaks = component.getPeaks();
  if (peaks.empty()) return;
  std::size_t main = 0;
  if (!params_.proteomics) {
    for (std::size_t i = 1; i < peaks.size(); ++i)
      if (peaks.getRow(i).get<tags::Intensity>() > peaks.getRow(main).get<tags::Intensity>()) main = i;
  }
  component.setMainPeakIdx(static_cast<std::int32_t>(main));
}

// Walks from start, itself excluded, towards boundary and keeps the peak with the lowest cost d /
// (intensity * (window - d)), so closeness and height trade off. With a window of 0.03, a peak
// 0.01 away of intensity 100 costs 0.005, while one 0.02 away of intensity 500 costs 0.004 and
// wins.
double MsDeconvolutionV2::findBestIsotopePeak(std::size_t start, std::size_t boundary, int step, double expectedMz,
                                              double window, std::size_t& best) const {
  double bestCost = std::numeric_limits<double>::max();
  if (start == boundary) return bestCost;
  std::size_t const n = mzOrder_.size();
  auto consider = [&](std::size_t i) {
    PeakValues const v = valuesOf(peakAt(i));
    double const d = std::abs(v.mz - expectedMz);
    double const r = static_cast<double>(v.intensity) * (window - d);
    // Peaks at the window edge and peaks without intensity drop out, which also keeps the division
    // below defined.
    if (r > 0.0) {
      double const cost = d / r;
      if (cost < bestCost) {
        bestCost = cost;
        best = i;
      }
    }
  };
  if (step > 0) {
    if (start + 1 >= n) return bestCost;
    std::size_t const end = std::min(boundary, n);
    for (std::size_t i = start + 1; i < end; ++i) {
      double const mz = peakAt(i).get<tags::MZ>();
      if (mz > expectedMz + window) break;
      if (mz < expectedMz - window) continue;
      consider(i);
    }
  } else {
    // The decrement inside the condition begins the walk just below start, includes boundary and
    // lets the unsigned index stop properly at 0.
    for (std::size_t i = std::min(start, n); i-- > boundary;) {
      double const mz = peakAt(i).get<tags::MZ>();
      if (mz > expectedMz + window) continue;
      if (mz < expectedMz - window) break;
      consider(i);
    }
  }
  return bestCost;
}

// The binary search needs mzOrder_ sorted by ascending m/z. A peak that is not in the list ends in
// an exception, not in a neighbouring position.
std::size_t MsDeconvolutionV2::findPositionInMzOrder(MsDeconvolutionPeak const& peak) const {
  double const mz = peak.get<tags::MZ>();
  auto const mzAt = [this](std::uint64_t position) { return list_->peaks.getRow(position).get<tags::MZ>(); };
  auto it = std::lower_bound(mzOrder_.begin(), mzOrder_.end(), mz,
                             [&mzAt](std::uint64_t position, double value) { return mzAt(position) < value; });
  // Peaks of exactly equal m/z sit side by side in the order; the anchor may be any of them.
  for (; it != mzOrder_.end() && mzAt(*it) == mz; ++it)
    if (list_->peaks.getRow(*it) == peak) return static_cast<std::size_t>(it - mzOrder_.begin());
  LoggerStream(logger_, Level::ERROR) << "Couldn't find peak in peaklist. Duplicate mass in input list?";
  QARN_THROW(std::runtime_error("Couldn't find peak in peaklist. Duplicate mass in input list?"));
}

std::optional<MsDeconvolutionComponent> MsDeconvolutionV2::findResolvedIsotopes(MsDeconvolutionPeak const& peak, int z,
                                                                                std::optional<double> lowerMzLimit) const {
  if (list_ == nullptr) QARN_THROW(std::logic_error("MsDeconvolutionV2: init must run first"));
  PeakValues const anchor = valuesOf(peak);
  double const s = searchIsotopeSpacing / z;
  // Charge z is ruled out when the expected width exceeds 95 % of the spacing, before the anchor
  // is looked up. A spacing of 0.5 admits widths up to 0.475.
  if (getEstimatedWidthForIsotopeResolution(z) > resolutionMargin * s) {
    LoggerStream(logger_, Level::TRACE) << "Resolution is not good enough to separate isotope peaks (mz=" << anchor.mz
                                        << ", charge=" << z << ")";
    return std::nullopt;
  }
  double const tol = getMassTolerance(anchor.mz, z);
  if (!isPeakResolved(peak, s)) {
    LoggerStream(logger_, Level::TRACE) << "findResolvedIsotopes: Charge " << z << " for mz=" << anchor.mz
                                        << " - inconsistent isotopes (not resolved)";
    return std::nullopt;
  }
  std::size_t const p = findPositionInMzOrder(peak);
  auto const [left, right] = estimateNumberOfIsotopes(anchor.mz, z);
  // The walks collect positions in a buffer that lives as long as the core, so that an anchor
  // without isotopes (most of them) costs no allocation; the component is made only for a find.
  EnvelopeScratch& found = envelopeScratch_;
  // Until cleared, the buffer still holds the positions of the previous anchor.
  found.positions.clear();
  found.deamidation = false;
  // Left has to run before right, because searchRight reads how many positions are already stored.
  searchLeft(found, p, z, tol, left, lowerMzLimit);
  searchRight(found, p, z, tol, right);

  if (found.positions.empty()) return std::nullopt;
  MsDeconvolutionComponent component;
  component.reservePeaks(found.positions.size() + 1);
  for (std::size_t position : found.positions) component.addIsotopePeak(peakAt(position));
  component.possibleDeamidation = found.deamidation;
  // The anchor joins only after the empty check, so a component is returned only if the walks
  // found at least one isotope.
  component.addIsotopePeak(peak);
  determineMainPeak(component, z);
  LoggerStream(logger_, Level::TRACE) << "Main peak set to mz = " << component.getMainPeak().get<tags::MZ>();
  // z is a magnitude here; the sign of the adduct mass supplies the polarity.
  component.charge = params_.adductMass > 0.0 ? z : -z;
  return component;
}

void MsDeconvolutionV2::searchLeft(EnvelopeScratch& found, std::size_t p, int z, double tol, unsigned left,
                                   std::optional<double> lowerMzLimit) const {
  if (left == 0) return;
  InstrumentType const instrument = params_.instrumentType;
  double const s = searchIsotopeSpacing / z;
  double const anchorMz = peakAt(p).get<tags::MZ>();
  // Window factors above the expected position (a) and for the width (b).
  double a = 1.0;
  double b = 2.5;
  if (instrument == InstrumentType::IonTrap) {
    // At 1.75 the upper limit lies outside the search window of 1.5 * tol, so for an ion trap the
    // search alone bounds that side.
    a = 1.75;
    b = 2.0;
  } else if (instrument == InstrumentType::FTMS) {
    a = tol < 0.01 ? 1.5 : 1.2;
  }

  double expected = anchorMz - s;
  unsigned count = 1;
  std::size_t current = p;
  while (true) {
    std::size_t c = noPosition;
    double const cost = findBestIsotopePeak(current, 0, -1, expected, searchWindowFactor * tol, c);
    if (c == noPosition) return;
    MsDeconvolutionPeak const& candidate = peakAt(c);
    PeakValues const cv = valuesOf(candidate);
    float const previousIntensity = peakAt(current).get<tags::Intensity>();

    if (lowerMzLimit && cv.mz < *lowerMzLimit - tol) return;
    // An assigned peak stops this walk, whereas the right walk only logs it and goes on.
    if (list_->isAssigned(candidate)) return;
    if (cv.mz > expected + a * tol || cv.mz < expected - tol || cv.fwhm > b * tol) return;

    if (checkIsotopeHeightLeft(z * cv.mz, cost, cv.intensity, previousIntensity, current == p)) {
      found.positions.push_back(c);
      ++count;
      // FTMS follows the measured positions, the others keep a fixed grid from the anchor.
      // Expected 500.00, found 500.01 and s = 0.5 give 499.505 as the next position.
      expected = instrument == InstrumentType::FTMS ? (expected + cv.mz) / 2.0 - s : expected - s;
      current = c;
      if (count > left) return;
      continue;
    }
    // A peak that fails the height test but has more than half the previous height, and is not too
    // far above its place, is still stored. It sets the flag and ends the walk.
    if (cv.mz <= expected + tol && cv.intensity > 0.5 * previousIntensity) {
      LoggerStream(logger_, Level::TRACE) << "findResolvedIsotopes (left): Possible deamidation found at " << cv.mz
                                          << " for component with main mz = " << anchorMz;
      found.positions.push_back(c);
      found.deamidation = true;
    } else {
      LoggerStream(logger_, Level::TRACE) << "findResolvedIsotopes (left): inconsistent isotope pattern: " << cv.mz
                                          << " in mass range but isotope height check failed.";
    }
    return;
  }
}

void MsDeconvolutionV2::searchRight(EnvelopeScratch& found, std::size_t p, int z, double tol,
                                    unsigned right) const {
  if (right == 0) return;
  InstrumentType const instrument = params_.instrumentType;
  bool const ftms = instrument == InstrumentType::FTMS;
  bool const ionTrap = instrument == InstrumentType::IonTrap;
  double const s = searchIsotopeSpacing / z;
  PeakValues const anchor = valuesOf(peakAt(p));

  double expected = anchor.mz + s;
  unsigned count = 1;
  std::size_t current = p;
  bool gapUsed = false;
  double w = tol;
  while (true) {
    // Includes what the left walk stored, so the n == 0 cases below apply only while neither side
    // has found anything.
    std::size_t const n = found.positions.size();
    std::size_t c = noPosition;
    double const cost = findBestIsotopePeak(current, mzOrder_.size(), +1, expected, searchWindowFactor * w, c);
    if (c == noPosition) {
      // At most one missing isotope is bridged, never the first one, and only within the first
      // half of the expected isotopes.
      if (count == 1 || gapUsed || right / 2 <= count - 1) return;
      // With right = 6 the bridge is possible after one or two steps. It uses up a step itself,
      // and current stays put, so the next height test compares the peaks on both sides of the
      // gap.
      gapUsed = true;
      expected += s;
      ++count;
      if (count > right) return;
      // The peak after the gap must lie closer to its place; an accepted peak restores the full
      // tolerance.
      w = gapNarrowing * tol;
      continue;
    }
    MsDeconvolutionPeak const& candidate = peakAt(c);
    PeakValues const cv = valuesOf(candidate);
    if (list_->isAssigned(candidate))
      LoggerStream(logger_, Level::TRACE) << "Potential isotope peak at mz = " << cv.mz
                                          << " is already assigned. (ignoring this fact)";

    // Window factors below (lf) and above (rf) the expected position.
    double lf = 1.0;
    double rf = ftms ? 1.5 : 1.0;
    if (ionTrap && n == 0) {
      lf = 1.75;
      rf = 1.0;
    } else if (!params_.highResolution && n > 0 && cv.intensity < weakPeakLimit * anchor.intensity) {
      lf = 1.0;
      rf = ionTrap ? 1.5 : 1.2;
    }
    if (cv.mz < expected - lf * w || cv.mz > expected + rf * w) {
      if (current == p && cv.mz <= expected - w)
        LoggerStream(logger_, Level::TRACE) << "findResolvedIsotopes (right): inconsistent isotope pattern";
      return;
    }

    float const previousIntensity = peakAt(current).get<tags::Intensity>();
    bool const first = current == p;
    if (checkIsotopeHeightRight(z * cv.mz, cost, previousIntensity, cv.intensity, first)) {
      found.positions.push_back(c);
      if (n == 0) {
        // The first isotope found pulls the next expected position towards itself by its share
        // of the intensity.
        float const intensitySum = anchor.intensity + cv.intensity;
        // Anchor 300, found 100 at 500.04, expected 500.00 and s = 0.5 give (100 * 500.54 + 300 *
        // 500.50) / 400 = 500.51.
        expected = (cv.intensity * (cv.mz + s) + anchor.intensity * (expected + s)) / static_cast<double>(intensitySum);
      } else {
        expected = ftms ? (expected + cv.mz) / 2.0 + s : expected + s;
      }
    } else if (n == 0 && checkIsotopeHeightRight(z * cv.mz, cost, 4.0f * previousIntensity, cv.intensity, first)) {
      LoggerStream(logger_, Level::TRACE)
          << "findResolvedIsotopes (right): Possible deamidation found for component with mz = " << anchor.mz;
      // The retry counts the anchor as four times as high, so a first isotope too high for the
      // normal test can pass. The walk then continues one spacing above the midpoint of expected
      // and found position.
      found.positions.push_back(c);
      found.deamidation = true;
      expected = (expected + cv.mz + 2.0 * s) / 2.0;
    } else {
      LoggerStream(logger_, Level::TRACE) << "findResolvedIsotopes (right): inconsistent isotope pattern: " << cv.mz
                                          << " in mass range but isotope height check failed.";
      return;
    }
    current = c;
    ++count;
    if (count > right) return;
    w = tol;
  }
}

}  // namespace qarn::algorithm
