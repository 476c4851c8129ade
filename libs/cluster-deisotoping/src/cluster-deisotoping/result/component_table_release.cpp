#include <cluster-deisotoping/result/component_table_release.hpp>

#include <cluster-deisotoping/node/deferred_release.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <memory>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// Rows whose peak lists one task frees.
constexpr std::size_t kReleaseGrain = 8192;

/// A table handed over for release: freed as releaseComponentTable frees it when the holder goes.
struct TableHolder {
  explicit TableHolder(boost::shared_ptr<LcmsComponentTable> t) : table(std::move(t)) {}
  TableHolder(TableHolder const&) = delete;
  TableHolder& operator=(TableHolder const&) = delete;
  ~TableHolder() { releaseComponentTable(table); }
  boost::shared_ptr<LcmsComponentTable> table;
};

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

void releaseComponentTableLater(boost::shared_ptr<LcmsComponentTable>& table, DeferredRelease* later) noexcept {
  if (later == nullptr || !table || table.use_count() != 1) {
    releaseComponentTable(table);
    return;
  }
  try {
    std::vector<std::shared_ptr<void const>> objects;
    objects.push_back(std::make_shared<TableHolder const>(std::move(table)));
    // Should the hand-over fail, the holder goes as the exception leaves, and frees the table.
    // What follows the result's last owner (the MS/MS rows, the commit of the files) is light.
    later->release(std::move(objects), DeferredRelease::Spread::kOverThePool);
  } catch (...) {
  }
  // Null when the holder took it; else (no memory for the holder) still the last reference.
  releaseComponentTable(table);
}

}  // namespace qarn::algorithm::cluster_deisotoping
