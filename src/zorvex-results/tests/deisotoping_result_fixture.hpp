#pragma once

// A small hand-built ion-mobility deisotoping result: five component clusters (ids 0..4), two
// isotope clusters that share component 1, components 3 and 4 in no feature, and raw peaks for
// every component.
#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zorvex_test {

namespace cd = qarn::algorithm::cluster_deisotoping;
using qarn::algorithm::ClosedInterval;
using TimsMap = cd::DeisotopedClusterMap<cd::TimsInputClusterTable>;
using TimsCluster = TimsMap::cluster_type;
using ComponentHandle = TimsCluster::handle_type;

/// Component row i: id i, m/z 500 + i, retention time 60 + i, mobility 0.8 + i/100, intensity
/// 1000 (i + 1), m/z interval +-0.01, retention-time interval +-2, mobility interval +-0.02.
inline boost::shared_ptr<cd::TimsComponentTable> makeComponents(std::size_t n) {
  auto table = boost::make_shared<cd::TimsComponentTable>();
  for (std::size_t i = 0; i < n; ++i) {
    double const mz = 500.0 + static_cast<double>(i);
    float const rt = 60.0f + static_cast<float>(i);
    float const mob = 0.8f + static_cast<float>(i) / 100.0f;
    table->push_back(cd::TimsComponentTable::row_type(
        static_cast<std::uint64_t>(i), mz, rt, mob, 1000.0f * static_cast<float>(i + 1),
        ClosedInterval<double>(mz - 0.01, mz + 0.01), ClosedInterval<float>(rt - 2.0f, rt + 2.0f),
        ClosedInterval<float>(mob - 0.02f, mob + 0.02f)));
  }
  return table;
}

/// Raw peaks of cluster i: i + 1 peaks.
inline std::shared_ptr<cd::FlatClusterContainer> makeRawPeaks(std::size_t n) {
  auto container = std::make_shared<cd::FlatClusterContainer>();
  for (std::size_t i = 0; i < n; ++i) {
    cd::StoreTable peaks;
    for (std::size_t p = 0; p <= i; ++p)
      peaks.push_back(cd::StoreTable::row_type(60.0f + static_cast<float>(p), 0.8f, 500.0 + static_cast<double>(i),
                                               10.0f * static_cast<float>(p + 1)));
    container->append(peaks);
  }
  return container;
}

/// An isotope cluster over the given component rows with isotope intensities 100, 50, ...
inline TimsCluster makeCluster(boost::shared_ptr<cd::TimsComponentTable> const& table,
                               std::initializer_list<std::size_t> members) {
  TimsCluster c;
  c.m_charge = 2;
  c.m_monoMz = (*table).getRow(*members.begin()).get<qarn::algorithm::tags::MZ>();
  c.m_compoundRt = 61.5f;
  c.m_patternFitRt = 61.0f;
  c.m_rtInterval = ClosedInterval<float>(58.0f, 65.0f);
  c.m_mzInterval = ClosedInterval<double>(c.m_monoMz - 0.01, c.m_monoMz + 1.01);
  c.m_rtFwhm = 3.0f;
  c.m_peakIntensity = 2000.0f;
  float intensity = 100.0f;
  for (std::size_t m : members) {
    c.m_components.push_back(ComponentHandle(table, m));
    c.m_isotopeIntensities.push_back(intensity);
    intensity /= 2.0f;
  }
  return c;
}

/// Feature 0: components 0 and 1, monoisotopic 0, mobility 0.81 in [0.79, 0.83], area 5000,
/// enforced, two monoisotopic peaks and one fine-structure peak. Feature 1: components 1 and 2,
/// no monoisotopic member, no mobility, no area, no stored peaks. Precursor 7 -> {0}, 9 -> {1, 0}.
inline TimsMap makeSmallResult(bool withRawPeaks) {
  TimsMap map;
  map.m_componentTable = makeComponents(5);
  if (withRawPeaks) map.m_rawPeaks = makeRawPeaks(5);

  TimsCluster a = makeCluster(map.m_componentTable, {0, 1});
  a.m_mobility = 0.81f;
  a.m_mobInterval = ClosedInterval<float>(0.79f, 0.83f);
  a.m_area = 5000.0f;
  a.m_enforced = true;
  a.m_monoisotopicComponent = ComponentHandle(map.m_componentTable, 0);
  a.m_monoisotopicPeaks.push_back(cd::MonoisotopicPeakTable::row_type(60.0f, 10.0f));
  a.m_monoisotopicPeaks.push_back(cd::MonoisotopicPeakTable::row_type(61.0f, 20.0f));
  a.m_fineStructurePeaks.push_back(cd::FineStructurePeakTable::row_type(500.5, 3.0f));
  map.m_clusters.push_back(std::move(a));

  TimsCluster b = makeCluster(map.m_componentTable, {1, 2});
  b.m_charge = 3;
  map.m_clusters.push_back(std::move(b));

  map.m_assignments[7] = {0};
  map.m_assignments[9] = {1, 0};
  return map;
}

/// `n` isotope clusters of one component each over `components` components (cluster k names
/// component k mod components).
inline TimsMap makeManyClusters(std::size_t n, std::size_t components) {
  TimsMap map;
  map.m_componentTable = makeComponents(components);
  for (std::size_t k = 0; k < n; ++k) map.m_clusters.push_back(makeCluster(map.m_componentTable, {k % components}));
  return map;
}

}  // namespace zorvex_test
