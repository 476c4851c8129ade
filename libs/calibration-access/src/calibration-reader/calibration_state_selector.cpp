#include <calibration-reader/calibration_state_selector.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/format.hpp>

#include <limits>
#include <stdexcept>
#include <utility>

namespace qarn::io::calibration {

using qarn::cppsqlite::BoundValue;

namespace {

/// "latest" or "first", and " with source '<source>'" when there is one, for the no-state errors.
std::string noStateMessage(char const* format, bool last, std::optional<std::string> const& source) {
  return (boost::format(format) % (last ? "latest" : "first") %
          (source ? " with source '" + *source + "'" : std::string()))
      .str();
}

/// The checked single-row query; any failure (no row, an SQLite error) becomes `message`.
std::string keyOrFail(CppSQLite3DB& db, std::string const& sql, std::initializer_list<BoundValue> values,
                      std::string const& message) {
  std::optional<std::string> key;
  try {
    key = qarn::cppsqlite::simpleCheckedQuery<std::string>(db, sql, values);
  } catch (std::exception const&) {
  }
  if (!key) QARN_THROW(std::runtime_error(message));
  return *key;
}

}  // namespace

CalibrationStateSelector::CalibrationStateSelector(std::optional<std::string> stateKey, bool last,
                                                   std::optional<std::string> source, bool incomplete)
    : stateKey_(std::move(stateKey)), last_(last), source_(std::move(source)), incomplete_(incomplete) {}

CalibrationStateSelector CalibrationStateSelector::useByUUID(std::string const& key) { return {key, true, std::nullopt, true}; }
CalibrationStateSelector CalibrationStateSelector::useLast() { return {std::nullopt, true, std::nullopt, false}; }
CalibrationStateSelector CalibrationStateSelector::useLast(std::string const& source) {
  return {std::nullopt, true, source, false};
}
CalibrationStateSelector CalibrationStateSelector::useLastIncomplete(std::string const& source) {
  return {std::nullopt, true, source, true};
}
CalibrationStateSelector CalibrationStateSelector::useFirst() { return {std::nullopt, false, std::nullopt, false}; }
CalibrationStateSelector CalibrationStateSelector::useFirst(std::string const& source) {
  return {std::nullopt, false, source, false};
}

bool CalibrationStateSelector::analysisInfoRequired() const { return !stateKey_ && !incomplete_; }

void CalibrationStateSelector::setAnalysisInfo(std::uint64_t frameCount, bool positivePolarityPresent,
                                               bool negativePolarityPresent, bool mobilityDataPresent) {
  frameCount_ = frameCount > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                    ? -1
                    : static_cast<std::int64_t>(frameCount);
  positivePolarity_ = positivePolarityPresent;
  negativePolarity_ = negativePolarityPresent;
  mobilityData_ = mobilityDataPresent;
}

RequestedCalibrationStateInformation CalibrationStateSelector::getRequestedCalibrationStateInformation() const {
  if (stateKey_) return {CalibrationStateMode::uuid, stateKey_, std::nullopt};
  CalibrationStateMode const mode = !last_        ? CalibrationStateMode::first
                                    : incomplete_ ? CalibrationStateMode::lastIncomplete
                                                  : CalibrationStateMode::last;
  return {mode, std::nullopt, source_};
}

std::string CalibrationStateSelector::to_string() const {
  if (stateKey_) return "Using calibration state with uuid [" + *stateKey_ + "].";
  return std::string("Using ") + (last_ ? "last" : "first") + (incomplete_ ? " incomplete" : "") + " calibration state " +
         (source_ ? "from source [" + *source_ + "]." : "from any source.");
}

std::string CalibrationStateSelector::getUUID(CppSQLite3DB& db) const {
  if (stateKey_) {
    long long const count =
        qarn::cppsqlite::simpleCheckedQuery<long long>(db, "SELECT count(*) FROM CalibrationState WHERE Key=?", {*stateKey_});
    if (count != 1) QARN_THROW(std::runtime_error("Calibration state [" + *stateKey_ + "] does not exist"));
    return *stateKey_;
  }
  if (incomplete_) {
    // Without a source nothing matches: a NULL never equals.
    BoundValue const source = source_ ? BoundValue(*source_) : BoundValue(nullptr);
    return keyOrFail(db,
                     std::string("SELECT Key FROM CalibrationState WHERE Source=? ORDER BY Id ") +
                         (last_ ? "DESC" : "ASC") + " LIMIT 1",
                     {source}, noStateMessage("Found no %s calibration state%s", last_, source_));
  }
  return getCompleteUUID(db);
}

std::string CalibrationStateSelector::getCompleteUUID(CppSQLite3DB& db) const {
  if (frameCount_ < 0) QARN_THROW(std::runtime_error("Failed to set Analysis Info frame count before calling getUUID"));
  if (!positivePolarity_ && !negativePolarity_) {
    QARN_THROW(std::runtime_error("Failed to set Analysis Info polarity before calling getUUID"));
  }
  // Frame calibrations cover frames 1..N when their largest frame is N and there are N of them
  // (frame ids are unique per state); without them a reference for every polarity present counts.
  // Only fixed SQL pieces are chosen here; every value is bound.
  std::string sql =
      "SELECT c.Key FROM CalibrationState c WHERE "
      "((c.HasFrameCalibrators = 1 AND "
      "(SELECT max(m.FrameId) = ? AND count(*) = ? FROM FrameMzCalibrationMapping m WHERE m.CalibrationState = c.Id)) "
      "OR (c.HasFrameCalibrators = 0 AND (? = 0 OR c.PositiveReferenceCalibratorId IS NOT NULL) "
      "AND (? = 0 OR c.NegativeReferenceCalibratorId IS NOT NULL))) "
      "AND (? = 0 OR (SELECT max(t.FrameId) = ? AND count(*) = ? FROM TimsCalibrationMapping t "
      "WHERE t.CalibrationState = c.Id)) "
      "AND (? = 0 OR c.Source = ?) ORDER BY c.Id ";
  sql += last_ ? "DESC LIMIT 1" : "ASC LIMIT 1";
  long long const n = frameCount_;
  BoundValue const source = source_ ? BoundValue(*source_) : BoundValue(nullptr);
  return keyOrFail(db, sql,
                   {n, n, positivePolarity_, negativePolarity_, mobilityData_, n, n, source_.has_value(), source},
                   noStateMessage("Found no complete %s calibration state%s", last_, source_));
}

std::string to_string(CalibrationStateMode mode) {
  switch (mode) {
    case CalibrationStateMode::off:
      return "off";
    case CalibrationStateMode::first:
      return "first";
    case CalibrationStateMode::last:
      return "last";
    case CalibrationStateMode::lastIncomplete:
      return "lastIncomplete";
    case CalibrationStateMode::uuid:
      return "uuid";
  }
  QARN_THROW(std::runtime_error("Unexpected calibration mode"));
}

CalibrationStateMode from_string(std::string const& text) {
  for (CalibrationStateMode const mode : {CalibrationStateMode::off, CalibrationStateMode::first, CalibrationStateMode::last,
                                          CalibrationStateMode::lastIncomplete, CalibrationStateMode::uuid}) {
    if (text == to_string(mode)) return mode;
  }
  QARN_THROW(std::runtime_error("Invalid calibration mode " + text));
}

std::optional<CalibrationStateSelector> createCalibrationStateSelector(CalibrationStateMode mode,
                                                                       std::string const& parameter) {
  auto const needParameter = [&] {
    if (parameter.empty()) {
      QARN_THROW(std::runtime_error("Invalid parameter for recalib mode " + to_string(mode) +
                                    ", recalibParam must not be empty"));
    }
  };
  switch (mode) {
    case CalibrationStateMode::off:
      return std::nullopt;
    case CalibrationStateMode::first:
      return parameter.empty() ? CalibrationStateSelector::useFirst() : CalibrationStateSelector::useFirst(parameter);
    case CalibrationStateMode::last:
      return parameter.empty() ? CalibrationStateSelector::useLast() : CalibrationStateSelector::useLast(parameter);
    case CalibrationStateMode::lastIncomplete:
      needParameter();
      return CalibrationStateSelector::useLastIncomplete(parameter);
    case CalibrationStateMode::uuid:
      needParameter();
      return CalibrationStateSelector::useByUUID(parameter);
  }
  QARN_THROW(std::runtime_error("Unexpected calibration mode"));
}

std::vector<std::optional<CalibrationStateSelector>> createCalibrationStateSelectors(
    CalibrationStateMode mode, std::size_t count, std::vector<std::string> const& parameters) {
  std::vector<std::optional<CalibrationStateSelector>> selectors;
  if (count == 0) return selectors;
  std::size_t const given = parameters.size();
  std::string const counts = "[" + std::to_string(count) + "] entries, got [" + std::to_string(given) + "]";
  switch (mode) {
    case CalibrationStateMode::off:
      selectors.resize(count);
      return selectors;
    case CalibrationStateMode::first:
    case CalibrationStateMode::last: {
      if (given != 0 && given != 1 && given != count) {
        QARN_THROW(std::runtime_error("Invalid number of parameters for recalib mode " + to_string(mode) +
                                      ", expected [0], [1], or " + counts));
      }
      bool const last = mode == CalibrationStateMode::last;
      for (std::size_t i = 0; i < count; ++i) {
        std::optional<std::string> source;
        if (given == count) {
          source = parameters[i];
        } else if (given == 1) {
          source = parameters[0];
        }
        selectors.emplace_back(CalibrationStateSelector(std::nullopt, last, std::move(source), false));
      }
      return selectors;
    }
    case CalibrationStateMode::lastIncomplete:
      if (given != 1 && given != count) {
        QARN_THROW(std::runtime_error("Invalid number of parameters for recalib mode " + to_string(mode) +
                                      ", expected [1], or " + counts));
      }
      for (std::size_t i = 0; i < count; ++i) {
        selectors.emplace_back(CalibrationStateSelector::useLastIncomplete(parameters[given == count ? i : 0]));
      }
      return selectors;
    case CalibrationStateMode::uuid:
      if (given != count) QARN_THROW(std::runtime_error("Invalid number of uuid for recalib mode, expected " + counts));
      for (std::string const& key : parameters) {
        if (key.empty()) {
          selectors.emplace_back();
        } else {
          selectors.emplace_back(CalibrationStateSelector::useByUUID(key));
        }
      }
      return selectors;
  }
  QARN_THROW(std::runtime_error("Unexpected calibration mode"));
}

}  // namespace qarn::io::calibration
