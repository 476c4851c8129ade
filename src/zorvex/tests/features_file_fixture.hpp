#pragma once

// A ".features" file as the feature writer node writes it before the MS/MS sink runs: one
// feature over two clusters of a small ion-mobility deisotoping result, and the precursors.
#include <zorvex/feature_writer.hpp>

#include "sink_test_support.hpp"

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <qarn/test_support/sqlite_query.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/make_shared.hpp>

#include <limits>
#include <string>
#include <vector>

namespace zorvex_sink_test {

namespace cd = qarn::algorithm::cluster_deisotoping;
using TimsMap = cd::DeisotopedClusterMap<cd::TimsInputClusterTable>;

/// Writes the ".features" file of `info` with the feature writer node body: one feature of two
/// clusters, assigned to the first precursor, and one precursor per number.
inline void writeFeaturesFile(qarn::io::mavo::MsInputInfo const& info, std::vector<unsigned long> const& numbers) {
  using qarn::algorithm::ClosedInterval;
  TimsMap map;
  map.m_componentTable = boost::make_shared<cd::TimsComponentTable>();
  for (std::uint64_t i = 0; i < 2; ++i) {
    double const mz = 500.0 + static_cast<double>(i) * 0.5;
    map.m_componentTable->push_back(cd::TimsComponentTable::row_type(
        i, mz, 60.0f, 0.9f, 1000.0f, ClosedInterval<double>(mz - 0.01, mz + 0.01), ClosedInterval<float>(58.0f, 62.0f),
        ClosedInterval<float>(0.88f, 0.92f)));
  }
  TimsMap::cluster_type cluster;
  cluster.m_charge = 2;
  cluster.m_monoMz = 500.0;
  cluster.m_compoundRt = 60.0f;
  cluster.m_rtInterval = ClosedInterval<float>(58.0f, 62.0f);
  cluster.m_mzInterval = ClosedInterval<double>(499.99, 500.51);
  cluster.m_peakIntensity = 2000.0f;
  for (std::size_t m = 0; m < 2; ++m) {
    cluster.m_components.push_back(TimsMap::cluster_type::handle_type(map.m_componentTable, m));
    cluster.m_isotopeIntensities.push_back(100.0f);
  }
  map.m_clusters.push_back(std::move(cluster));
  std::vector<qarn::algorithm::PrecursorInfo> precursors;
  for (unsigned long n : numbers) {
    qarn::algorithm::PrecursorInfo p;
    p.number = n;
    p.rt = 60.0;
    p.isolationMz = 500.0;
    precursors.push_back(p);
  }
  if (!numbers.empty()) map.m_assignments[numbers.front()] = {0};

  qarn::zvx::FeatureWriter<cd::TimsInputClusterTable> writer;
  configure(writer, {{"enable", true}});
  writer.consume(info, map, precursors, noMeta());
}

using qarn::test_support::queryNumber;
using qarn::test_support::queryNumbers;
using qarn::test_support::queryText;

}  // namespace zorvex_sink_test
