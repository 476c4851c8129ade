/*
 * Sorts its own copy of the peaks and adds them as one table; the stable sort leaves peaks equal
 * in both retention time and mobility in the order given.
 */
#include "raster_test_support.hpp"

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping::test {

void addCluster(StructuredClusterContainer& store, std::vector<TestPeak> peaks) {
  std::stable_sort(peaks.begin(), peaks.end(), [](TestPeak const& a, TestPeak const& b) {
    return a.rt != b.rt ? a.rt < b.rt : a.mobility > b.mobility;
  });
  StoreTable table;
  for (TestPeak const& p : peaks) table.push_back({p.rt, p.mobility, p.mz, p.intensity});
  store.add(table);
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
