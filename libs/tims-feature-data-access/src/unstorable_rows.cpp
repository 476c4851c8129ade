/*
 * Finds the rows that a NaN makes unstorable, and counts and logs the rows left out. Each
 * unstorableColumn overload pairs a row's floating-point values with column names and hands them
 * to firstNaN, so a check ends in a name for the log or in nullptr. The checks keep no state.
 * SkippedRows::skip changes only the count, so its caller must enter the row's id in the matching
 * set for dependent rows to be left out.
 */
#include "unstorable_rows.hpp"

#include <qarn/logging/logger_stream.hpp>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace qarn::io::timsfeature {

namespace {

namespace tags = qarn::algorithm::tags;
using Column = std::pair<char const*, double>;

// The list order decides which name is reported: with MZ 500.0 and both MZ_lower and RT NaN, the
// result is "MZ_lower". Infinities pass, since only NaN is tested. The names must be string
// literals, because the returned pointer is used after the list is gone.
char const* firstNaN(std::initializer_list<Column> columns) {
  for (auto const& [name, value] : columns)
    if (std::isnan(value)) return name;
  return nullptr;
}

}  // namespace

char const* unstorableColumn(ClusterTable::const_reference cluster) {
  auto const& mz = cluster.get<ClusterInterval<tags::MZ>>();
  auto const& rt = cluster.get<ClusterInterval<tags::RT>>();
  auto const& mobility = cluster.get<ClusterInterval<tags::Mobility>>();
  // The cluster's raw peaks are not looked at here; they have their own overload.
  return firstNaN({{"MZ", cluster.get<tags::MZ>()}, {"MZ_lower", mz.lower}, {"MZ_upper", mz.upper},
                   {"RT", cluster.get<tags::RT>()}, {"RT_lower", rt.lower}, {"RT_upper", rt.upper},
                   {"Mobility", cluster.get<tags::Mobility>()}, {"Mobility_lower", mobility.lower},
                   {"Mobility_upper", mobility.upper}, {"Intensity", cluster.get<tags::Intensity>()}});
}

char const* unstorableColumn(RawPeakTable::const_reference peak) {
  return firstNaN({{"MZ", peak.get<tags::MZ>()}, {"RT", peak.get<tags::RT>()}, {"Mobility", peak.get<tags::Mobility>()},
                   {"Intensity", peak.get<tags::Intensity>()}});
}

char const* unstorableColumn(FeatureTable::row_type const& feature) {
  auto const& mz = feature.get<ClusterInterval<tags::MZ>>();
  auto const& rt = feature.get<ClusterInterval<tags::RT>>();
  auto const& mobility = feature.get<ClusterInterval<tags::Mobility>>();
  if (char const* column = firstNaN({{"MZ", feature.get<tags::MZ>()}, {"MZ_lower", mz.lower}, {"MZ_upper", mz.upper},
                                     {"RT", feature.get<tags::RT>()}, {"RT_lower", rt.lower}, {"RT_upper", rt.upper},
                                     {"Mobility", feature.get<tags::Mobility>()}, {"Mobility_lower", mobility.lower},
                                     {"Mobility_upper", mobility.upper}, {"Intensity", feature.get<tags::Intensity>()}})) {
    return column;
  }
  // One NaN intensity in the mapping rejects the whole feature, while an empty mapping passes.
  for (auto const mapping : feature.get<FeatureClusterMapping>())
    if (std::isnan(mapping.get<tags::Intensity>())) return "FeatureClusterMapping.Intensity";
  return nullptr;
}

char const* unstorableColumn(qarn::algorithm::PrecursorInfo const& p) {
  return firstNaN({{"CollisionEnergyEv", p.collisionEnergy}, {"RT", p.rt}, {"MonoisotopicMz", p.monoisotopicMz},
                   {"IsolationMZ", p.isolationMz}, {"IsolationIndex", p.isolationIndex},
                   {"IsolationWindow_lower", p.isolationWindowLower}, {"IsolationWindow_upper", p.isolationWindowUpper}});
}

char const* unstorableColumn(MsmsPeakTable::const_reference peak) {
  return firstNaN({{"MZ", peak.get<tags::MZ>()}, {"Intensity", peak.get<tags::Intensity>()}});
}

char const* unstorableColumn(ChargeStateTable::const_reference chargeState) {
  // Only the state's own values are tested, so a reference to a skipped peak goes unnoticed here.
  return firstNaN({{"MZ", chargeState.get<tags::MZ>()}, {"Intensity", chargeState.get<tags::Intensity>()}});
}

void SkippedRows::skip(qarn::logging::Logger& logger, std::string const& path, std::string const& row,
                       std::string const& reason) {
  using qarn::logging::Level;
  // Counting comes first, so with a limit of 20 the 20th row is still named, the 21st brings the
  // closing notice and the 22nd logs nothing.
  ++count;
  if (count <= namedLimit) {
    qarn::logging::LoggerStream(logger, Level::WARN)
        << "Tims feature file '" << path << "': " << row << " not stored (" << reason
        << "); the rows that refer to it are left out too";
  }
  // Equality, not "greater than", keeps this notice to a single time per object.
  if (count == namedLimit + 1) {
    qarn::logging::LoggerStream(logger, Level::WARN)
        << "Tims feature file '" << path << "': further rows that cannot be stored are only counted";
  }
}

}  // namespace qarn::io::timsfeature
