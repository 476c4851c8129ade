#pragma once

#include "peak_fixtures.hpp"

#include <ms-deconvolution/deconvolution_constants.hpp>
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace qarn::algorithm::test {

/// Parameters of a positive-mode peptide search on a time-of-flight instrument whose peaks are
/// 0.01 Da wide everywhere (so the m/z tolerance is 0.9 * 0.01 + 0.005 = 0.014 Da).
inline MsDeconvolutionParameters searchParameters(InstrumentType type = InstrumentType::oTOF, bool proteomics = true) {
  MsDeconvolutionParameters p;
  p.adductMass = hydrogenAtomMass;
  p.adductName = "+H";
  p.instrumentType = type;
  p.highResolution = type != InstrumentType::IonTrap;
  p.proteomics = proteomics;
  p.peakWidthEstimator = {PeakWidthBehavior::constantWidth, 0.01};
  p.relativeAbundanceThreshold = 0.01;
  return p;
}

/// m/z of isotope k of an envelope at charge z whose isotope 0 lies at `mz`, at the search's spacing.
inline double isotope(double mz, int z, double k) { return mz + k * searchIsotopeSpacing / z; }

/// m/z of a neutral mass at charge z with a proton as adduct.
inline double mzOfMass(double mass, int z) { return (mass + z * protonMass) / z; }

/// A spectrum made ready for the isotope search: peak table, compound list and a core whose
/// state is prepared as the deconvolution prepares it.
struct SearchFixture {
  explicit SearchFixture(std::vector<PeakSpec> const& specs, MsDeconvolutionParameters const& params = searchParameters(),
                         double peakWidth = 0.01)
      : table(makePeakTable(specs)), core(params, peakWidth, nullptr) {
    core.init(handlesOf(table), params, list);
    core.computeAnchorLimits();
  }
  SearchFixture(SearchFixture const&) = delete;
  SearchFixture& operator=(SearchFixture const&) = delete;

  MsDeconvolutionPeak peak(std::size_t row) const { return MsDeconvolutionPeak(table, row); }
  std::optional<MsDeconvolutionComponent> find(std::size_t row, int z, std::optional<double> lower = std::nullopt) const {
    return core.findResolvedIsotopes(peak(row), z, lower);
  }

  boost::shared_ptr<MsDeconvolutionPeakTable> table;
  MsDeconvolutionCompoundList list;
  MsDeconvolutionV2 core;
};

/// Table rows of the peaks of a component, in its (m/z) order.
inline std::vector<std::size_t> rowsOf(MsDeconvolutionComponent const& component) {
  std::vector<std::size_t> rows;
  for (auto const& p : component.getPeaks()) rows.push_back(p.getIndex());
  return rows;
}

/// Table row of a component's main peak.
inline std::size_t mainRowOf(MsDeconvolutionComponent const& component) { return component.getMainPeak().getIndex(); }

}  // namespace qarn::algorithm::test
