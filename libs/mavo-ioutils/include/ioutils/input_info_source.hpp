#pragma once

#include <ioutils/ms_input_info.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <data-format-utilities/data_format.hpp>

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <exception>
#include <optional>
#include <set>
#include <string>

namespace qarn::io::mavo {

/// Body of the graph's source node: opens the configured acquisition once and produces exactly
/// one MsInputInfo describing it.
///
/// Frame stores (data format "tdf"): fatal conditions are thrown as named ProcessingEvents whose
/// information text is the file name, or for a store that cannot be opened or read the file the
/// reader's error names (the binary file, say) and the frame it names; a store with frames of both
/// polarities is reported through the algorithm callback and production goes on.
///
/// Older-format acquisitions (data format "qdx", opened through the facade Qdx2Sql, which builds
/// or reuses the acquisition's SQLite cache): every failure of the facade and the conditions of
/// the description (no cache connection, no MS1 spectra, a polarity that varies) are reported
/// through the algorithm callback with the main file as information text, the failure's own text
/// (which names the failing file: index, extra or cache file) logged at ERROR; the record is
/// produced all the same, filled as far as it got, and the event's policy decides whether the run
/// goes on. Without a callback such a failure is thrown as its event instead of being lost.
///
/// Every other data format ends with the thrown event "UnknownDataFormat".
///
/// A body produces once in its life: every call of produce after the first successful one
/// returns false. One thread at a time.
class InputInfoSource {
public:
  using output_typelist = boost::mpl::vector<MsInputInfo>;

  InputInfoSource();

  /// Declares "filename", "dataFormat", "calibrationState" and "calibrationStateParameter".
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  /// The nine events the body may raise or report.
  static void getEventList(std::set<std::string>& events);

  /// Reads the file name, the data format (DataFormat::fromString: an unknown text throws
  /// std::runtime_error "Unsupported data format string: <text>" and leaves the call unfinished)
  /// and the calibration state request, replacing an earlier selector or clearing it.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// The selector of a calibration mode text ("off", "first", "last", "lastIncomplete", "uuid")
  /// and its parameter; "off" gives none. An invalid mode or a missing parameter throws the
  /// ProcessingEvent "InvalidParameters" carrying the reason.
  static std::optional<qarn::io::calibration::CalibrationStateSelector> makeCalibrationStateSelector(
      std::string const& state, std::string const& parameter);

  /// Fills `info` on the first call and returns true; every later call returns false and leaves
  /// `info` alone. The metadata record is not used. Thrown events: "FileDoesntExist" (a missing
  /// file), "UnknownDataFormat", and for frame stores "FileCannotOpen", "DataCorrupt",
  /// "UnsuitableData:Instrument"; they leave the body unproduced and `info` partly filled. For
  /// older-format acquisitions the failures are reported instead (see the class). SQLite errors
  /// outside the handled places (for example a missing InstrumentFamily), the facade's other
  /// errors and file-system errors other than "not found" propagate.
  bool produce(MsInputInfo& info, qarn::mavo::IMetaData& metadata);

  /// The callback of the item being produced (not owned; null outside a call).
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }

private:
  void produceFromFrameStore(MsInputInfo& info, std::string const& folder);
  /// The older-format description with its failures reported as events.
  void produceFromOlderFormat(MsInputInfo& info);
  /// Fills `info`; the event that ends the description early (no cache connection, no MS1
  /// spectra), or null.
  char const* describeOlderFormat(MsInputInfo& info);
  /// The event with the file name through the callback; thrown when there is none.
  void report(std::string const& eventName) const;
  /// The same with `info` as the event's information in place of the file's name.
  void report(std::string const& eventName, std::string const& info) const;
  /// Logs the facade's error `e` at ERROR with the file it names, then reports the event.
  void reportFailure(std::string const& eventName, std::exception const& e);
  [[noreturn]] void raise(std::string const& eventName) const;
  /// The event with the place of the reader's error `e` (tims::failurePlace) as information.
  [[noreturn]] void raise(std::string const& eventName, std::exception const& e) const;

  qarn::logging::Logger logger_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
  std::string fileName_;
  DataFormat::type dataFormat_ = DataFormat::qdx;
  bool produced_ = false;
  std::optional<qarn::io::calibration::CalibrationStateSelector> selector_;
};

}  // namespace qarn::io::mavo
