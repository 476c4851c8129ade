/*
 * Measures how well the peaks of a component or compound agree once whole isotope steps are taken
 * out. Within a component, peaks are shifted by such steps towards the main peak's m/z, and the
 * spread of the shifted values is the component's deviation; a compound averages these and scales
 * by its peak count. rootedMeanSquareError works on neutral masses against a given mass instead.
 * The functions keep no state, and the projection throws for a component without a charge.
 */
#include <ms-deconvolution/compound_error_measures.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

// Calls `visit` with the projection of every peak, in peak order, without building a list.
template <class Visit>
void forEachProjection(MsDeconvolutionComponent const& component, Visit&& visit) {
  MsDeconvolutionPeak const& main = component.getMainPeak();
  if (!component.charge)
    QARN_THROW(std::invalid_argument("projectOntoMainMz: component without charge:\n" + component.toString()));
  double const mainMz = main.get<tags::MZ>();
  std::uint64_t const mainIndex = main.get<tags::Index>();
  double const spacing = searchIsotopeSpacing / std::abs(static_cast<double>(*component.charge));
  for (auto const& peak : component.getPeaks()) {
    auto const row = peak.getRow();
    if (row.get<tags::Index>() == mainIndex) {
      visit(mainMz);
      continue;
    }
    double const mz = row.get<tags::MZ>();
    // With a spacing of 0.5, a peak 1.01 above the main one gives 2.02 + 0.5, cut to k = 2, and is
    // visited as the main m/z plus 0.01.
    std::int32_t const k = truncateToInt32((mz - mainMz) / spacing + 0.5);
    visit(mz - k * spacing);
  }
}

}  // namespace

std::vector<double> projectOntoMainMz(MsDeconvolutionComponent const& component) {
  std::vector<double> projected;
  projected.reserve(component.getPeaks().size());
  forEachProjection(component, [&projected](double value) { projected.push_back(value); });
  return projected;
}

double standardDeviationNoDfCorrection(MsDeconvolutionComponent const& component) {
  double sum = 0.0;
  double sumOfSquares = 0.0;
  forEachProjection(component, [&](double value) {
    sum += value;
    sumOfSquares += value * value;
  });
  double const n = static_cast<double>(component.getPeaks().size());
  double const mean = sum / n;
  // The absolute value keeps a variance that rounding pushed below zero out of the root.
  return std::sqrt(std::abs(sumOfSquares / n - mean * mean));
}

double standardDeviationNoDfCorrection(MsDeconvolutionCompound const& compound) {
  auto const& components = compound.getComponents();
  double sum = 0.0;
  for (auto const& component : components) sum += standardDeviationNoDfCorrection(component);
  double const k = static_cast<double>(components.size());
  double const peaks = static_cast<double>(compound.numberOfPeaks());
  // One peak per component is taken off, since the main peak projects exactly onto itself:
  // components of 3 and 4 peaks divide by the root of 5.
  return (sum / k) / std::sqrt(peaks - k);
}

double rootedMeanSquareError(MsDeconvolutionCompound const& compound, double neutralMass) {
  double sumOfSquares = 0.0;
  std::size_t n = 0;
  for (auto const& component : compound.getComponents()) {
    for (auto const& peak : component.getPeaks()) {
      double r = peak.get<NeutralMass>() - neutralMass;
      std::int32_t const t = truncateToInt32(r + 0.5);
      r -= t * compoundIsotopeSpacing;
      sumOfSquares += r * r;
      ++n;
    }
  }
  return std::sqrt(sumOfSquares / static_cast<double>(n));
}

}  // namespace qarn::algorithm
