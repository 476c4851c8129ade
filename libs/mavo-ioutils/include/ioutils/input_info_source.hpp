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
/// one MsInputInfo describing it. Fatal conditions are thrown as named ProcessingEvents whose
/// information text is the file name, or for a store that cannot be opened or read the file the
/// reader's error names (the binary file, say) and the frame it names; a frame store with frames of both polarities is reported
/// through the algorithm callback and production goes on.
///
/// This build reads frame stores (data format "tdf"); every other data format, the older analysis
/// format "qdx" included, ends with the event "UnknownDataFormat".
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
  /// `info` alone. The metadata record is not used. Thrown events: "FileDoesntExist",
  /// "UnknownDataFormat", "FileCannotOpen", "DataCorrupt", "UnsuitableData:Instrument"; they leave
  /// the body unproduced and `info` partly filled. SQLite errors outside the handled places (for
  /// example a missing InstrumentFamily) and file-system errors other than "not found" propagate.
  bool produce(MsInputInfo& info, qarn::mavo::IMetaData& metadata);

  /// The callback of the item being produced (not owned; null outside a call).
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }

private:
  void produceFromFrameStore(MsInputInfo& info, std::string const& folder);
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
