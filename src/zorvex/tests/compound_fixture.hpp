#pragma once

// Small hand-built output compounds for the sink tests: a deconvolution peak table with
// components over chosen rows, precursors and assigned feature rows of both finders.
#include <zorvex/feature_tables.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>
#include <ms-deconvolution/ms_deconvolution_component_statistics.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvex_sink_test {

namespace alg = qarn::algorithm;
using qarn::zvx::MiniFeature3d;
using qarn::zvx::MiniFeature4d;

/// One peak of the table: m/z and intensity; its index is its row number plus `indexOffset`.
struct PeakDef {
  double mz;
  float intensity;
};

/// One component: its charge (empty: unknown), the table rows of its peaks and the position of
/// its main peak among them (-1: none).
struct ComponentDef {
  std::optional<int> charge;
  std::vector<std::size_t> rows;
  int main = 0;
};

using CompoundDef = std::vector<ComponentDef>;

inline constexpr double kProtonAdduct = 1.00727646688;

/// A deconvolution result over `peaks` with the given compounds; every component gets its
/// statistics. Peak indices are the row numbers plus `indexOffset`.
inline alg::MsDeconvolutionCompoundList makeList(std::vector<PeakDef> const& peaks,
                                                 std::vector<CompoundDef> const& compounds,
                                                 double adductMass = kProtonAdduct, std::uint64_t indexOffset = 0) {
  auto table = boost::make_shared<alg::MsDeconvolutionPeakTable>();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < peaks.size(); ++i)
    table->push_back(alg::MsDeconvolutionPeakTable::row_type(peaks[i].mz, i + indexOffset, peaks[i].intensity, 0.01, nan, nan));
  alg::MsDeconvolutionCompoundList list;
  list.adductMass = adductMass;
  list.adductName = "+H";
  for (std::size_t i = 0; i < peaks.size(); ++i) list.peaks.push_back(alg::MsDeconvolutionPeak(table, i));
  for (CompoundDef const& def : compounds) {
    std::vector<alg::MsDeconvolutionComponent> components;
    for (ComponentDef const& c : def) {
      alg::MsDeconvolutionComponent component;
      component.charge = c.charge;
      for (std::size_t row : c.rows) component.addIsotopePeak(alg::MsDeconvolutionPeak(table, row));
      if (c.main >= 0) component.setMainPeak(alg::MsDeconvolutionPeak(table, c.rows[static_cast<std::size_t>(c.main)]));
      component.statistics = alg::MsDeconvolutionComponentStatistics(component);
      components.push_back(std::move(component));
    }
    alg::MsDeconvolutionCompound compound(std::move(components));
    compound.neutralMass = 1000.0;
    list.appendCompound(std::move(compound));
  }
  return list;
}

/// Precursor `number` at `rt` seconds, isolation m/z `isolationMz` with a window of +-1.
inline alg::PrecursorInfo makePrecursor(unsigned long number, double rt, double isolationMz, int charge,
                                        double collisionEnergy = 25.0, double monoisotopicMz = 0.0) {
  alg::PrecursorInfo p;
  p.number = number;
  p.rt = rt;
  p.isolationMz = isolationMz;
  p.isolationWindowLower = isolationMz - 1.0;
  p.isolationWindowUpper = isolationMz + 1.0;
  p.charge = charge;
  p.collisionEnergy = collisionEnergy;
  p.monoisotopicMz = monoisotopicMz;
  return p;
}

/// A feature's detail: `isotopes` member clusters and, when given, its retention-time profile.
inline qarn::zvx::FeatureMoreInfo makeMoreInfo(std::size_t isotopes,
                                               std::optional<std::vector<std::pair<float, float>>> profile = {}) {
  qarn::zvx::FeatureMoreInfo info;
  for (std::size_t i = 0; i < isotopes; ++i)
    info.isotopes.push_back(qarn::zvx::IsotopeTable::row_type(500.0 + static_cast<double>(i), 100.0f, i == 0));
  if (profile) {
    info.monoisotopicPeaks.emplace();
    for (auto const& [t, v] : *profile) info.monoisotopicPeaks->push_back(qarn::zvx::MonoisotopicPeaksTable::row_type(t, v));
  }
  return info;
}

/// An LC-MS feature row.
inline MiniFeature3d feature3d(std::uint64_t id, double mz, int charge, float intensity,
                               std::optional<float> area = std::nullopt, float rt = 60.0f,
                               qarn::zvx::RtInfo rtInfo = {55.0f, 65.0f, 3.0f},
                               qarn::zvx::FeatureMoreInfo info = makeMoreInfo(3)) {
  return MiniFeature3d(id, mz, rt, intensity, area, charge, rtInfo, std::move(info));
}

/// An ion-mobility feature row.
inline MiniFeature4d feature4d(std::uint64_t id, double mz, int charge, float intensity, float mobility,
                               std::optional<float> area = std::nullopt, float rt = 60.0f,
                               qarn::zvx::RtInfo rtInfo = {55.0f, 65.0f, 3.0f},
                               qarn::zvx::MobilityInfo mobilityInfo = {0.9f, 1.1f},
                               qarn::zvx::FeatureMoreInfo info = makeMoreInfo(3)) {
  return MiniFeature4d(id, mz, rt, mobility, intensity, area, charge, rtInfo, mobilityInfo, std::move(info));
}

/// The description of an acquisition `/<dir>/<shortName>/analysis.tdf`.
inline qarn::io::mavo::MsInputInfo acquisition(std::string const& directory, std::string const& shortName) {
  qarn::io::mavo::MsInputInfo info;
  info.analysisName = shortName;
  info.fileName = directory + "/" + shortName + "/analysis.tdf";
  return info;
}

}  // namespace zorvex_sink_test
