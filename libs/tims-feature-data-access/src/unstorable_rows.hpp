#pragma once

#include <qarn/io/timsfeature/feature_file_tables.hpp>

#include <datastructures/precursor_info.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace qarn::io::timsfeature {

// A value that SQLite cannot store as a number: a NaN is bound as NULL, which every column
// declared NOT NULL refuses, and that refusal would end the writer's whole transaction. Each
// function names the first column of the row that holds one (nullptr when the row can be stored).
char const* unstorableColumn(ClusterTable::const_reference cluster);
char const* unstorableColumn(RawPeakTable::const_reference peak);
/// Includes the isotope intensities of the feature's cluster mapping ("FeatureClusterMapping.Intensity").
char const* unstorableColumn(FeatureTable::row_type const& feature);
/// Only the columns declared NOT NULL; the mobility columns of QUELF precursors store NULL.
char const* unstorableColumn(qarn::algorithm::PrecursorInfo const& precursor);
char const* unstorableColumn(MsmsPeakTable::const_reference peak);
char const* unstorableColumn(ChargeStateTable::const_reference chargeState);

/// The rows of one writer that could not be stored, by producer id, so that the rows that refer
/// to them are left out too; and the count of such rows. Each skip is logged at WARN naming the
/// row, the first `namedLimit` of them; the others are only counted.
class SkippedRows {
public:
  static constexpr std::size_t namedLimit = 20;

  void skip(qarn::logging::Logger& logger, std::string const& path, std::string const& row, std::string const& reason);

  std::unordered_set<std::int64_t> clusters;
  std::unordered_set<std::int64_t> features;
  std::unordered_set<std::uint64_t> precursors;
  std::size_t count = 0;
};

}  // namespace qarn::io::timsfeature
