#pragma once

// Small hand-built deisotoping results of both finders for the result-service sink tests: every
// feature has two member clusters of its own, rows of one shared component table.
#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <datastructures/closed_interval.hpp>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zorvex_sink_test {

namespace cd = qarn::algorithm::cluster_deisotoping;
using LcmsMap = cd::DeisotopedClusterMap<cd::LcmsInputClusterTable>;
using TimsMap4d = cd::DeisotopedClusterMap<cd::TimsInputClusterTable>;
using qarn::algorithm::ClosedInterval;

/// Member m of feature i: component row 2i + m with ID `idBase` + 2i + m, m/z 400 + i + m/2,
/// RT 30 + i, intensity 1000 - m, mobility 0.8 + i/100 (ion mobility only).
template <class Map>
void addComponentRows(Map& map, std::size_t features, std::uint64_t idBase) {
  using Table = typename Map::component_table;
  map.m_componentTable = boost::make_shared<Table>();
  for (std::size_t i = 0; i < features; ++i) {
    for (std::size_t m = 0; m < 2; ++m) {
      std::uint64_t const id = idBase + 2 * i + m;
      double const mz = 400.0 + static_cast<double>(i) + 0.5 * static_cast<double>(m);
      float const rt = 30.0f + static_cast<float>(i);
      float const intensity = 1000.0f - static_cast<float>(m);
      ClosedInterval<double> const mzRange(mz - 0.01, mz + 0.01);
      ClosedInterval<float> const rtRange(rt - 2.0f, rt + 2.0f);
      if constexpr (std::is_same_v<Table, cd::TimsComponentTable>) {
        float const mobility = 0.8f + static_cast<float>(i) / 100.0f;
        map.m_componentTable->push_back(typename Table::row_type(id, mz, rt, mobility, intensity, mzRange, rtRange,
                                                                 ClosedInterval<float>(mobility - 0.01f, mobility + 0.01f)));
      } else {
        map.m_componentTable->push_back(typename Table::row_type(id, mz, rt, intensity, mzRange, rtRange, cd::LcmsPeakList()));
      }
    }
  }
}

/// A result of `features` features: feature i has charge 2, monoisotopic m/z 400 + i, RT 30 + i,
/// apex intensity 5000 + i, its two member rows with the first one monoisotopic; the 4D result
/// also gives each feature a mobility, a mobility range and an area (6000 + i).
template <class Map>
Map makeMap(std::size_t features, std::uint64_t idBase = 0) {
  Map map;
  addComponentRows(map, features, idBase);
  for (std::size_t i = 0; i < features; ++i) {
    typename Map::cluster_type cluster;
    cluster.m_charge = 2;
    cluster.m_monoMz = 400.0 + static_cast<double>(i);
    cluster.m_compoundRt = 30.0f + static_cast<float>(i);
    cluster.m_rtInterval = ClosedInterval<float>(28.0f + static_cast<float>(i), 32.0f + static_cast<float>(i));
    cluster.m_mzInterval = ClosedInterval<double>(399.99 + static_cast<double>(i), 400.51 + static_cast<double>(i));
    cluster.m_peakIntensity = 5000.0f + static_cast<float>(i);
    if constexpr (std::is_same_v<Map, TimsMap4d>) {
      cluster.m_mobility = 0.8f + static_cast<float>(i) / 100.0f;
      cluster.m_mobInterval = ClosedInterval<float>(0.79f, 0.81f);
      cluster.m_area = 6000.0f + static_cast<float>(i);
    }
    for (std::size_t m = 0; m < 2; ++m) {
      cluster.m_components.push_back(typename Map::cluster_type::handle_type(map.m_componentTable, 2 * i + m));
      cluster.m_isotopeIntensities.push_back(100.0f);
    }
    cluster.m_monoisotopicComponent = typename Map::cluster_type::handle_type(map.m_componentTable, 2 * i);
    map.m_clusters.push_back(std::move(cluster));
  }
  return map;
}

}  // namespace zorvex_sink_test
