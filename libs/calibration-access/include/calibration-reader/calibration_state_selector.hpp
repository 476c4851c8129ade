#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::calibration {

/// How a calibration state is chosen, with the text forms "off", "first", "last", "lastIncomplete"
/// and "uuid".
enum class CalibrationStateMode { off = 0, first = 1, last = 2, lastIncomplete = 3, uuid = 4 };

/// What a selector asks for, for reports.
struct RequestedCalibrationStateInformation {
  CalibrationStateMode mode = CalibrationStateMode::off;
  std::optional<std::string> uuid;
  std::optional<std::string> source;

  friend bool operator==(RequestedCalibrationStateInformation const&, RequestedCalibrationStateInformation const&) = default;
};

/// Which calibration state of a calibration database a reader applies: the state with a given key;
/// else the newest (last) or oldest (first) state that is complete for the acquisition, optionally
/// only among the states of one source; or, incomplete, the newest state of one source whatever it
/// covers. A plain value, copied freely; usually held in an optional whose absence means that the
/// acquisition's own calibration is used.
///
/// "Complete" depends on the acquisition: the component that opens the reader fills in the
/// analysis information (setAnalysisInfo) before the selector is resolved (getUUID).
///
/// Const operations may run on one object from several threads; setAnalysisInfo may not run
/// concurrently with them.
class CalibrationStateSelector {
public:
  /// Analysis information unset: frame count -1, no polarity, no mobility data.
  CalibrationStateSelector(std::optional<std::string> stateKey, bool last, std::optional<std::string> source,
                           bool incomplete);

  /// The state with this key (the other members are never consulted).
  static CalibrationStateSelector useByUUID(std::string const& key);
  /// The newest complete state (of `source`).
  static CalibrationStateSelector useLast();
  static CalibrationStateSelector useLast(std::string const& source);
  /// The newest state of `source`, complete or not.
  static CalibrationStateSelector useLastIncomplete(std::string const& source);
  /// The oldest complete state (of `source`).
  static CalibrationStateSelector useFirst();
  static CalibrationStateSelector useFirst(std::string const& source);

  /// True when getUUID needs the analysis information: no key and not incomplete.
  bool analysisInfoRequired() const;
  /// The acquisition's number of frames (or highest spectrum number), which polarities it holds
  /// and whether it has ion-mobility data. A count beyond the signed 64-bit range counts as unset.
  void setAnalysisInfo(std::uint64_t frameCount, bool positivePolarityPresent, bool negativePolarityPresent,
                       bool mobilityDataPresent);

  /// With a key: (uuid, key, no source). Otherwise (last, lastIncomplete or first by the flags, no
  /// uuid, the source).
  RequestedCalibrationStateInformation getRequestedCalibrationStateInformation() const;
  /// "Using calibration state with uuid [<key>]." or "Using last|first[ incomplete] calibration
  /// state from source [<source>]." / "... from any source.".
  std::string to_string() const;

  /// The key of the selected state in the open calibration database. Values from the selector
  /// (key, source) are bound statement parameters. Errors (std::runtime_error with a stack trace):
  /// "Calibration state [<key>] does not exist" (no state or several with the key); "Found no
  /// latest|first calibration state[ with source '<source>']" (incomplete); "Failed to set Analysis
  /// Info frame count before calling getUUID", "Failed to set Analysis Info polarity before calling
  /// getUUID" and "Found no complete latest|first calibration state[ with source '<source>']"
  /// (complete). Any failure of the incomplete or complete query (an SQLite error too) is the
  /// no-state error. Nothing changes on failure.
  std::string getUUID(CppSQLite3DB& db) const;

  std::optional<std::string> const& stateKey() const { return stateKey_; }
  bool last() const { return last_; }
  std::optional<std::string> const& source() const { return source_; }
  bool incomplete() const { return incomplete_; }
  std::int64_t frameCount() const { return frameCount_; }
  bool positivePolarityPresent() const { return positivePolarity_; }
  bool negativePolarityPresent() const { return negativePolarity_; }
  bool mobilityDataPresent() const { return mobilityData_; }

private:
  std::string getCompleteUUID(CppSQLite3DB& db) const;

  std::optional<std::string> stateKey_;
  bool last_;
  std::optional<std::string> source_;
  bool incomplete_;
  std::int64_t frameCount_ = -1;
  bool positivePolarity_ = false;
  bool negativePolarity_ = false;
  bool mobilityData_ = false;
};

/// The text form of a mode; a value outside the five throws std::runtime_error "Unexpected
/// calibration mode".
std::string to_string(CalibrationStateMode mode);
/// The mode of an exact (case-sensitive) text form; others throw std::runtime_error "Invalid
/// calibration mode <text>".
CalibrationStateMode from_string(std::string const& text);

/// The selector of a mode and its parameter: off gives none; first and last the selector of any
/// source (empty parameter) or of the source given; lastIncomplete and uuid need the parameter
/// (source, key): empty, they throw std::runtime_error "Invalid parameter for recalib mode <mode>,
/// recalibParam must not be empty". An unknown mode throws "Unexpected calibration mode".
std::optional<CalibrationStateSelector> createCalibrationStateSelector(CalibrationStateMode mode,
                                                                       std::string const& parameter);

/// One optional selector per acquisition of a batch of `count`. Nothing is checked for a count of 0.
/// off: `count` empty entries. first, last: no parameter (any source), one (that source for all) or
/// `count` (one each), else "Invalid number of parameters for recalib mode <mode>, expected [0], [1],
/// or [<count>] entries, got [<n>]". lastIncomplete: one or `count` sources, else "Invalid number of
/// parameters for recalib mode lastIncomplete, expected [1], or [<count>] entries, got [<n>]". uuid:
/// exactly `count` keys, an empty key giving an empty entry, else "Invalid number of uuid for recalib
/// mode, expected [<count>] entries, got [<n>]". All std::runtime_error.
std::vector<std::optional<CalibrationStateSelector>> createCalibrationStateSelectors(
    CalibrationStateMode mode, std::size_t count, std::vector<std::string> const& parameters);

}  // namespace qarn::io::calibration
