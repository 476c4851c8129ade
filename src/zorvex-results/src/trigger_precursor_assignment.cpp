/*
 * Attaches to a compound the feature rows that were assigned to its precursor. The precursor's
 * number leads to a list of feature IDs, the IDs are turned into row positions, and the rows are
 * copied into the 3D or 4D field that matches the feature finder. The lookup goes straight to the
 * row while IDs equal positions and falls back to scanning the table otherwise. Logging follows
 * each step but does not affect the result.
 */
#include <zorvex/trigger_precursor_assignment.hpp>

#include <datastructures/table_writer.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <sstream>
#include <type_traits>

namespace qarn::zvx {

namespace tags = qarn::algorithm::tags;

template <class Table>
std::vector<std::size_t> assignedRowPositions(Table const& table, std::vector<std::uint64_t> const& ids) {
  std::vector<std::size_t> positions;
  if (table.empty() || ids.empty()) return positions;
  positions.reserve(ids.size());
  std::size_t const n = table.size();
  // A table whose first row has ID 0 and whose last has ID n-1 is taken to number its rows by
  // position (the converter's tables do); every row looked up that way is checked as well.
  bool direct = table.getRow(0).template get<tags::ID>() == 0 && table.getRow(n - 1).template get<tags::ID>() == n - 1;
  // The loop ends at the first mismatch. With row IDs 0, 5, 2 the first and last rows suggest
  // direct numbering, but looking up ID 1 meets 5 and switches to the scan.
  for (std::size_t k = 0; direct && k < ids.size(); ++k) {
    std::uint64_t const id = ids[k];
    if (id >= n) continue;  // no such row
    if (table.getRow(static_cast<std::size_t>(id)).template get<tags::ID>() == id)
      positions.push_back(static_cast<std::size_t>(id));
    else
      direct = false;
  }
  if (direct) {
    // Both paths return positions in ascending table order without repeats: IDs 3, 1, 3 give
    // positions 1, 3.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
  }
  std::vector<std::uint64_t> wanted(ids);
  std::sort(wanted.begin(), wanted.end());
  // Drops what the direct attempt collected before its mismatch, since the scan finds those rows
  // again.
  positions.clear();
  // Walking the table rather than the IDs gives table order, and a repeated ID in `wanted` still
  // adds its row once.
  for (std::size_t i = 0; i < n; ++i)
    if (std::binary_search(wanted.begin(), wanted.end(), table.getRow(i).template get<tags::ID>())) positions.push_back(i);
  return positions;
}

// The template body is visible in this source file alone, so each table type used elsewhere needs
// its instantiation here.
template std::vector<std::size_t> assignedRowPositions(MiniFeatures3d const&, std::vector<std::uint64_t> const&);
template std::vector<std::size_t> assignedRowPositions(MiniFeatures4d const&, std::vector<std::uint64_t> const&);

template <class FF>
TriggerPrecursorAssignment<FF>::TriggerPrecursorAssignment()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.CompoundAssignment")) {}

template <class FF>
void TriggerPrecursorAssignment<FF>::process(ms_result_type const& msResult,
                                             qarn::algorithm::MsDeconvolutionCompoundList const& deconvolution,
                                             qarn::algorithm::PrecursorInfo const& precursor,
                                             ZorvexCompound& compound) const {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  // The level is tested first so that toString() costs nothing when debug output is off.
  if (logger_.isEnabled(Level::DEBUG))
    LoggerStream(logger_, Level::DEBUG) << "Looking for clusters for " << precursor.toString();

  compound.compoundList = deconvolution.clone();
  compound.precursorInfo = precursor;

  auto const& table = msResult.featureTable;
  std::vector<typename MiniFeatures<FF>::row_type> assigned;
  // Uses find because the map is const and a precursor without an entry is an ordinary case, which
  // ends with an empty feature list.
  auto const found = msResult.precursorAssignments.find(precursor.number);
  if (found == msResult.precursorAssignments.end()) {
    if (logger_.isEnabled(Level::DEBUG))
      LoggerStream(logger_, Level::DEBUG) << precursor.toString() << ": Not found in assignment map!";
  } else {
    std::vector<std::size_t> const positions = assignedRowPositions(table, found->second);
    assigned.reserve(positions.size());
    for (std::size_t const at : positions) {
      assigned.push_back(table.getRow(at));
      printAssignment(assigned.back(), precursor);
    }
  }
  // Covers both ways to end up empty: no map entry, or an entry whose IDs match no row.
  if (assigned.empty() && logger_.isEnabled(Level::DEBUG))
    LoggerStream(logger_, Level::DEBUG) << "No clusters were found for precursor #" << precursor.number
                                        << " by unsupervised deisotoping algorithm.";
  // Decided at compile time. The chosen field is overwritten even by an empty list, while the
  // other field keeps what the caller passed in.
  if constexpr (std::is_same_v<FF, FeatureFinder4d>)
    compound.assignedFeatures4d = std::move(assigned);
  else
    compound.assignedFeatures3d = std::move(assigned);
}

template <class FF>
void TriggerPrecursorAssignment<FF>::printAssignment(typename MiniFeatures<FF>::row_type const& feature,
                                                     qarn::algorithm::PrecursorInfo const& precursor) const {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  // Leaves before the isotope table is rendered to text, which would otherwise happen for each
  // assigned row.
  if (!logger_.isEnabled(Level::TRACE)) return;
  std::ostringstream isotopes;
  int level = -1;
  qarn::algorithm::table_writer_detail::writeTable(isotopes, feature.template get<FeatureInfoTag>().isotopes, true,
                                                   level);
  RtInfo const& rt = feature.template get<RtInfoTag>();
  LoggerStream(logger_, Level::TRACE) << "Assignment: " << precursor.toString() << " <-> " << "Cluster (ID #"
                                      << feature.template get<tags::ID>() << ") at "
                                      << feature.template get<tags::MZ>() << ": [" << rt.lower << "," << rt.upper
                                      << "]s, z=" << feature.template get<tags::Charge>();
  LoggerStream(logger_, Level::TRACE) << "components:\n" << isotopes.str();
}

template class TriggerPrecursorAssignment<FeatureFinder3d>;
template class TriggerPrecursorAssignment<FeatureFinder4d>;

}  // namespace qarn::zvx
