// The debug traces of a match: written into the per-seed trace stream of a traced search.
#include <cluster-deisotoping/deisotoping2015/match.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <iomanip>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

namespace {

// Every trace line of a match starts with a label of this width, so that the marker lines stand
// under the bits they mark (each position takes three characters: "1, ").
constexpr int kLabelWidth = 18;

// The width set by setw holds only for the text written next, so the value after the label is not
// padded. A text longer than kLabelWidth is written whole and pushes its row to the right. The
// stream is left right-aligned.
std::ostream& label(std::ostream& os, char const* text) {
  return os << "   " << std::left << std::setw(kLabelWidth) << text << std::right;
}

}  // namespace

std::string Match::vectorToString(std::vector<float> const& values) {
  std::ostringstream os;
  for (std::size_t i = 0; i < values.size(); ++i) os << (i > 0 ? ", " : "") << values[i];
  return os.str();
}

// Each position gives one digit and a separator of two characters, so position i starts at column
// 3 * i, where markerStr and seedMarkerStr put their marks. The float overload has no such fixed
// columns.
std::string Match::vectorToString(std::vector<bool> const& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += values[i] ? '1' : '0';
  }
  return text;
}

std::string Match::markerStr(std::vector<bool> const& marks) const {
  std::string text;
  for (bool mark : marks) text += mark ? "^  " : "   ";
  return text;
}

// The index is compared as a signed number, so a negative seedPos matches no position and leaves
// the row blank.
std::string Match::seedMarkerStr() const {
  std::string text;
  for (std::size_t i = 0; i < size(); ++i) text += static_cast<std::int64_t>(i) == seedPos ? "S  " : "   ";
  return text;
}

std::string Match::intensitiesStr() const {
  std::vector<float> data(size());
  for (std::size_t i = 0; i < size(); ++i) data[i] = dataAt(i);
  return vectorToString(data);
}

// A dash stands both for a position without a component and for a component whose correlatesFlag
// is unset; 0 means that the flag is set and false. Three positions can read "1, -, 0".
std::string Match::correlatesStr() const {
  std::string text;
  for (std::size_t i = 0; i < size(); ++i) {
    if (i > 0) text += ", ";
    if (!components[i] || !components[i]->correlatesFlag) {
      text += '-';
    } else {
      text += *components[i]->correlatesFlag ? '1' : '0';
    }
  }
  return text;
}

// Not const, as ensureScale and ensureMembers have to run before the rows are written.
// matchPatterns calls this on every traced placement it judges, before the placement is accepted
// or rejected.
void Match::print(std::ostream& os) {
  ensureScale();
  ensureMembers();
  // The last position is inclusive: patternStart 3 with four positions reads "grid 3 to 6". The
  // "not enough isotopes" line of matchPatterns gives the end exclusively, so there the same
  // placement reads "3 to 7".
  os << "   placement: grid " << patternStart << " to " << patternStart + static_cast<std::int32_t>(size()) - 1
     << (additionalElements ? " (additional elements)" : "") << '\n';
  label(os, "pattern:") << vectorToString(pattern) << '\n';
  label(os, "intensities:") << intensitiesStr() << '\n';
  label(os, "essential:") << vectorToString(essential) << '\n';
  label(os, "error isotopes:") << markerStr(errorIsotopes) << '\n';
  label(os, "seed:") << seedMarkerStr() << '\n';
  label(os, "correlates:") << correlatesStr() << '\n';
  // This row appears only if at least one position is marked, so its absence from a trace means
  // that no position is foreign.
  if (std::find(foreign.begin(), foreign.end(), true) != foreign.end()) {
    label(os, "other ion's:") << markerStr(foreign) << '\n';
  }
  if (params->correlationCriterion != CorrelationCriterion::CorEssentialFraction) {
    label(os, "must correlate:") << markerStr(mustCorrelate) << '\n';
  }
  label(os, "members:") << vectorToString(members) << '\n';
  label(os, "error:") << error << '\n';
}

void Match::print2(InputDataBase const& data, std::ostream& os) {
  ensureScale();
  label(os, "scale:") << scaleIntensities << '\n';
  // The start is given relative to the seed: a seed at position 2 of the pattern prints -2.
  label(os, "pattern begin:") << -seedPos << '\n';
  bool const accepted = good();
  label(os, "good:") << (accepted ? "yes" : "no");
  if (!accepted) os << ' ' << notGoodReasons();
  os << '\n';
  calcMemberComponents();
  printComponentData(os, data, memberComponents, 9);
}

void printComponentData(std::ostream& os, InputDataBase const& data, std::vector<ComponentData> const& components,
                        std::int32_t indent) {
  // A negative indent counts as 0; cast to size_t unclamped, it would ask for a huge string.
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  for (ComponentData const& c : components) {
    os << pad << c.pos << ": cluster " << c.id;
    // The id serves as index into data.clusters. For an id beyond the end or a null entry the line
    // still appears, with position, id and intensity but without m/z and retention times.
    if (c.id < data.clusters.size() && data.clusters[c.id] != nullptr) {
      PeakCluster const& cluster = *data.clusters[c.id];
      ClosedInterval<float> const rt = cluster.getIntervalRt(false);
      // Six significant digits would cut an m/z of 1234.56789 to 1234.57, hence ten for this
      // value. The precision stays on the stream, so it is put back to 6, the default, for what
      // follows.
      os << ", m/z " << std::setprecision(10) << cluster.getMzCentroid() << std::setprecision(6) << ", rt "
         << rt.lower << " / " << cluster.getChromatogramRtApex() << " / " << rt.upper;
    }
    os << ", intensity " << c.intensity << '\n';
  }
}

// An untraced or silent search leaves the stream empty, and then no log entry is made at all.
void printIfNotEmpty(std::ostringstream const& stream, qarn::logging::Logger& logger) {
  std::string const text = stream.str();
  if (text.empty()) return;
  qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE) << text;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
