/*
 * Builds a deisotoping result in memory in which everything is linked by position: feature k owns
 * component rows 3k to 3k+2, and the rows from 3 * features on belong to no feature. Raw peaks,
 * when requested, are appended in the same row order. Values are computed from indices, without
 * randomness, so equal arguments give equal results. The precursor list is derived from the
 * assignments of a finished map, so the map has to be built first.
 */
#pragma once

// A synthetic ion-mobility deisotoping result for the result-side benchmarks: `features` isotope
// clusters of three member clusters each, `unassigned` clusters of no feature, and
// `peaksPerCluster` raw peaks per cluster (none when 0).
#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <datastructures/precursor_info.hpp>

namespace bench_results {

namespace cd = qarn::algorithm::cluster_deisotoping;
using qarn::algorithm::ClosedInterval;
using TimsMap = cd::DeisotopedClusterMap<cd::TimsInputClusterTable>;

inline TimsMap makeSyntheticResult(std::size_t features, std::size_t unassigned, std::size_t peaksPerCluster) {
  TimsMap map;
  std::size_t const clusters = 3 * features + unassigned;
  map.m_componentTable = boost::make_shared<cd::TimsComponentTable>();
  map.m_componentTable->reserve(clusters);
  for (std::size_t i = 0; i < clusters; ++i) {
    // m/z differs for every row, while retention time wraps after 3600 rows and mobility after
    // 6000: row 3601 gets 303.601, 11.0 and about 0.9601.
    double const mz = 300.0 + 0.001 * static_cast<double>(i);
    float const rt = 10.0f + static_cast<float>(i % 3600);
    float const mob = 0.6f + 0.0001f * static_cast<float>(i % 6000);
    map.m_componentTable->push_back(cd::TimsComponentTable::row_type(
        i, mz, rt, mob, 1000.0f + static_cast<float>(i % 977), ClosedInterval<double>(mz - 0.01, mz + 0.01),
        ClosedInterval<float>(rt - 3.0f, rt + 3.0f), ClosedInterval<float>(mob - 0.02f, mob + 0.02f)));
  }
  if (peaksPerCluster > 0) {
    map.m_rawPeaks = std::make_shared<cd::FlatClusterContainer>();
    cd::StoreTable peaks;
    for (std::size_t p = 0; p < peaksPerCluster; ++p)
      peaks.push_back(cd::StoreTable::row_type(10.0f + static_cast<float>(p), 0.8f, 500.0 + 0.0001 * static_cast<double>(p),
                                               100.0f + static_cast<float>(p)));
    // One append per component row keeps raw-peak cluster i in step with table row i. All clusters
    // receive the same peaks, whatever the m/z of their row.
    for (std::size_t i = 0; i < clusters; ++i) map.m_rawPeaks->append(peaks);
  }
  map.m_clusters.reserve(features);
  for (std::size_t k = 0; k < features; ++k) {
    TimsMap::cluster_type c;
    c.m_charge = 2;
    // The first of the three rows is the monoisotopic one: feature 2 reads row 6, hence 300.006.
    // The table must be filled before this loop.
    c.m_monoMz = map.m_componentTable->getRow(3 * k).get<qarn::algorithm::tags::MZ>();
    c.m_compoundRt = 100.0f;
    c.m_rtInterval = ClosedInterval<float>(97.0f, 103.0f);
    c.m_mzInterval = ClosedInterval<double>(c.m_monoMz, c.m_monoMz + 1.0);
    c.m_mobility = 0.8f;
    c.m_mobInterval = ClosedInterval<float>(0.78f, 0.82f);
    c.m_rtFwhm = 2.0f;
    c.m_peakIntensity = 5000.0f;
    // Only even features get an area; odd ones keep the default of the cluster type, so both
    // states occur in the result.
    if (k % 2 == 0) c.m_area = 20000.0f;
    for (std::size_t m = 0; m < 3; ++m) {
      c.m_components.push_back(TimsMap::cluster_type::handle_type(map.m_componentTable, 3 * k + m));
      // Falling isotope pattern: 1000, 500, then about 333.3.
      c.m_isotopeIntensities.push_back(1000.0f / static_cast<float>(m + 1));
    }
    c.m_monoisotopicComponent = TimsMap::cluster_type::handle_type(map.m_componentTable, 3 * k);
    for (int p = 0; p < 5; ++p) c.m_monoisotopicPeaks.push_back(cd::MonoisotopicPeakTable::row_type(95.0f + p, 10.0f * p));
    map.m_clusters.push_back(std::move(c));
  }
  // Integer division: 25 features give precursors 0 and 1, assigned to features 0 and 10; fewer
  // than 10 features give none. The assigned number therefore stays below `features`.
  for (std::uint64_t precursor = 0; precursor < features / 10; ++precursor) map.m_assignments[precursor] = {precursor * 10};
  return map;
}

/// The precursors that the synthetic result's assignment names.
inline std::vector<qarn::algorithm::PrecursorInfo> makeSyntheticPrecursors(TimsMap const& map) {
  std::vector<qarn::algorithm::PrecursorInfo> precursors;
  for (auto const& [number, ids] : map.m_assignments) {
    qarn::algorithm::PrecursorInfo p;
    // Only the assignment's key is carried over; retention time and isolation m/z are the same for
    // every precursor.
    p.number = number;
    p.rt = 100.0;
    p.isolationMz = 500.0;
    precursors.push_back(p);
  }
  return precursors;
}

}  // namespace bench_results
