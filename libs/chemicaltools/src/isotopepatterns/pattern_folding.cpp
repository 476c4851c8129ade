/*
 * Selects the peaks of one isotope from a pattern and folds peak patterns with a peak shape over
 * an m/z axis. The shape is either a measured profile, shifted onto each peak, or a Gaussian;
 * sample supplies an equidistant axis. Results go into vectors of the caller and no state is kept
 * between calls. Axes must ascend, because the windows are found by binary search.
 */
#include <chemicaltools/isotopepatterns/pattern_folding.hpp>

#include <chemicaltools/isotopepatterns/gaussian_by_amplitude.hpp>

#include "number_text.hpp"
#include "profile_axis.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::algorithm {

using chemicaltools_detail::seventeenDigits;

namespace {

using Iterator = std::vector<double>::const_iterator;

/// The start of a window beginning at `from`: the axis point before the first one at or above
/// `from`, or the first axis point when there is none before it.
Iterator windowBegin(std::vector<double> const& axis, double from) {
  auto const firstNotBelow = std::lower_bound(axis.begin(), axis.end(), from);
  // On the axis 1, 2, 3 a window from 2 starts at 1, so the shape gets one point of margin on the
  // left. Stepping back from the first point would leave the vector, hence the test.
  return firstNotBelow == axis.begin() ? firstNotBelow : firstNotBelow - 1;
}

}  // namespace

void getPeakCluster(std::vector<double> const& mz, std::vector<double> const& intensities,
                    std::vector<double>& clusterMz, std::vector<double>& clusterIntensities,
                    std::uint64_t isotopeIndex, int charge, double threshold) {
  if (mz.size() != intensities.size()) {
    QARN_THROW(std::runtime_error("getPeakCluster: mass and intensity vectors must have the same size."));
  }
  clusterMz.clear();
  clusterIntensities.clear();
  if (mz.empty()) return;
  double const w = charge == 0 ? 1.0 : std::abs(static_cast<double>(charge));
  // With charge 2, a first peak at 500.0 and index 2 the target is 501.0, and peaks strictly
  // within 0.25 of it belong to the cluster.
  double const target = mz.front() + static_cast<double>(isotopeIndex) / w;
  double const halfWidth = 0.5 / w;
  for (std::size_t i = 0; i < mz.size(); ++i) {
    if (std::abs(mz[i] - target) < halfWidth && intensities[i] > threshold) {
      clusterMz.push_back(mz[i]);
      clusterIntensities.push_back(intensities[i]);
    } else if (!clusterMz.empty()) {
      return;
    }
  }
}

void foldPatternMonoisotopic(std::vector<double> const& profileMz, std::vector<double> const& profileIntensities,
                             std::vector<double> const& clusterMz, std::vector<double> const& clusterIntensities,
                             double resolution, double referenceMz, double widthFactor, std::vector<double>& windowMz,
                             std::vector<double>& windowProfile, std::vector<double>& folded) {
  windowMz.clear();
  windowProfile.clear();
  folded.clear();
  if (profileIntensities.empty() || clusterMz.empty()) return;
  if (clusterIntensities.size() != clusterMz.size()) {
    QARN_THROW(std::runtime_error("foldPatternMonoisotopic: peaklist data size doesn't match"));
  }
  if (profileIntensities.size() != profileMz.size()) {
    QARN_THROW(std::runtime_error("foldPatternMonoisotopic: profile axis and intensities differ in length"));
  }
  // One peak width at the reference times the factor: 500 / 10000 * 3 adds 0.15 on either side of
  // the cluster.
  double const margin = referenceMz / resolution * widthFactor;
  double const lo = clusterMz.front() - margin;
  double const hi = clusterMz.back() + margin;
  // Isotopes of a singly charged ion lie about 1 apart, so a window wider than 0.9 could take in
  // the next one.
  if (hi - lo > 0.9) {
    QARN_THROW(std::runtime_error(
        "foldPatternMonoisotopic: The peak pattern has to belong to ONE isotope cluster, not multiple!"));
  }
  std::vector<double> const& x = profileMz;
  std::vector<double> const& y = profileIntensities;
  auto const end = std::upper_bound(x.begin(), x.end(), hi);
  // The window must lie inside the measured axis. A point beyond it is needed as well, since end
  // is dereferenced in the next test.
  if (lo < x.front() || end == x.end()) return;
  auto const begin = windowBegin(x, lo);
  // The window on the axis includes extra points at its edges and can be wider than hi - lo on a
  // coarse axis. This ends without a result instead of throwing.
  if (*end - *begin > 0.9) return;
  auto const points = end - begin;
  if (points < 2) return;
  auto const first = static_cast<std::size_t>(begin - x.begin());
  folded.assign(static_cast<std::size_t>(points), 0.0);
  windowMz.assign(begin, end);
  // Two points are too few for a shape. An empty windowMz marks the missing result, although
  // folded has already been filled with zeros, so callers should not judge by folded.
  if (points == 2) {
    windowMz.clear();
    return;
  }
  for (std::size_t k = 0; k < clusterMz.size(); ++k) {
    for (std::size_t j = 0; j < windowMz.size(); ++j) {
      // Shifts the measured shape so that its reference lies on the cluster peak. For an axis
      // point 501.02, a peak at 501.00 and reference 500.00 the shape is read at 500.02.
      double const position = windowMz[j] - clusterMz[k] + referenceMz;
      // The position must lie strictly above the first axis point, otherwise stepping back from
      // lower_bound below would leave the vector.
      if (!(position > x.front())) {
        windowMz.clear();
        return;
      }
      // The last axis point below the position and the first one above it.
      auto const above = std::upper_bound(x.begin(), x.end(), position);
      if (above == x.end()) continue;  // beyond the measured shape
      auto const below = std::lower_bound(x.begin(), x.end(), position) - 1;
      auto const i0 = static_cast<std::size_t>(below - x.begin());
      auto const i1 = static_cast<std::size_t>(above - x.begin());
      // Linear interpolation: between (2, 10) and (3, 0) the position 2.5 gives 10 + 0.5 * (0 -
      // 10) = 5. The divisor is not zero, because x[i0] lies below the position and x[i1] above
      // it.
      double const value = y[i0] + (position - x[i0]) / (x[i1] - x[i0]) * (y[i1] - y[i0]);
      folded[j] += clusterIntensities[k] * value;
    }
  }
  // Copied only after all peaks are folded, so windowProfile stays empty on every early return. It
  // has the same length as windowMz and folded.
  windowProfile.assign(y.begin() + static_cast<long>(first), y.begin() + static_cast<long>(first) + points);
}

void foldPatternGauss(std::vector<double> const& axis, std::vector<double> const& mz,
                      std::vector<double> const& intensities, double resolution, double maxIntensity, double widthFactor,
                      double start, double end, std::vector<double>& windowMz, std::vector<double>& folded) {
  if (intensities.size() != mz.size()) {
    QARN_THROW(std::runtime_error("UtilityFunctions::foldPatternGauss: Size of mass and intensity vectors does not match."));
  }
  if (mz.empty()) return;
  // The width at the first peak is used for the whole pattern.
  double const fwhm = mz.front() / resolution;
  // Both limits at zero ask for an automatic window. Peaks from 500 to 502 at resolution 10000 and
  // factor 4 give a width of 0.05 and a window from 499.8 to 502.2. If only one limit is zero,
  // both are taken as given.
  if (start == 0.0 && end == 0.0) {
    start = mz.front() - widthFactor * fwhm;
    end = mz.back() + widthFactor * fwhm;
  } else if (start < 0.0 || end < 0.0) {
    QARN_THROW(std::runtime_error("start and end must not be negative. start = " + seventeenDigits(start) +
                                  ", end = " + seventeenDigits(end)));
  }
  if (maxIntensity < 0.0) {
    QARN_THROW(std::runtime_error("maxIntensity has to be positive for pattern simulation, but is " +
                                  seventeenDigits(maxIntensity)));
  }
  auto const begin = windowBegin(axis, start);
  auto const stop = std::upper_bound(axis.begin(), axis.end(), end);
  // Covers an empty axis and a window that ends before the axis begins. It also guarantees at
  // least one point for max_element below.
  if (stop <= begin) {
    windowMz.clear();
    folded.clear();
    return;
  }
  windowMz.assign(begin, stop);
  folded.assign(windowMz.size(), 0.0);
  double const sigma = fwhm * math::fwhmToSigma;
  for (std::size_t k = 0; k < mz.size(); ++k) {
    math::gaussianByAmplitude(windowMz.begin(), windowMz.end(), folded.begin(), mz[k], sigma,
                              maxIntensity * intensities[k], true);
  }
  // Scales the highest point to 1, so a positive maxIntensity cancels out of the result. A
  // maxIntensity of 0 passes the earlier check but ends in the exception here, as does a window so
  // far from the peaks that all values vanish.
  double const largest = *std::max_element(folded.begin(), folded.end());
  if (largest == 0.0) QARN_THROW(std::logic_error("Division by zero during normalization."));
  for (double& v : folded) v /= largest;
}

void sample(double samplingRate, double start, double end, std::vector<double>& axis) {
  if (samplingRate <= 0.0) {
    QARN_THROW(std::runtime_error("SamplingRate has to be positive for pattern simulation, but is " +
                                  seventeenDigits(samplingRate)));
  }
  double const steps = (end - start) / (1.0 / samplingRate);
  // An empty or reversed span gives an empty axis, and so does NaN through the negated comparison.
  if (!(steps > 0.0)) {
    axis.clear();
    return;
  }
  // From 100 to 101 at rate 10 there are 10 steps and 11 points. The steps are rounded, so the
  // last point may miss the end by up to half a step: 10.4 steps stop short of it, 10.6 go past
  // it.
  std::size_t const n = chemicaltools_detail::equidistantPointCount(steps, "sample");
  axis.resize(n);
  // Each point is calculated from its index, so rounding errors do not accumulate along the axis.
  for (std::size_t i = 0; i < n; ++i) axis[i] = start + static_cast<double>(i) / samplingRate;
}

}  // namespace qarn::algorithm
