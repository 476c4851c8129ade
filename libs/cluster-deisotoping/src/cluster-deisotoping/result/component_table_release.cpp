#include <cluster-deisotoping/result/component_table_release.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// Rows whose peak lists one task frees.
constexpr std::size_t kReleaseGrain = 8192;

}  // namespace

void releaseComponentTable(boost::shared_ptr<LcmsComponentTable>& table) noexcept {
  if (table && table.use_count() == 1) {
    try {
      auto& rows = table->rows();
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows.size(), kReleaseGrain),
                        [&rows](tbb::blocked_range<std::size_t> const& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                            LcmsPeakList const gone = std::move(rows[i].get<tags::Peaklist>());
                          }
                        });
    } catch (...) {
      // The rows still holding their peaks free them below.
    }
  }
  table.reset();
}

}  // namespace qarn::algorithm::cluster_deisotoping
