#pragma once

#include <datastructures/precursor_info.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Body of the node "PrecursorInfoSource" of the LC-MS MS sub-workflow: lists the precursor
/// record of every MS/MS line spectrum of an older-format acquisition, from its SQLite cache, in
/// the cache's row order (retention time, then spectrum id). Each record's number is its MS/MS
/// spectrum's id. No peak data is read.
///
/// An acquisition whose description reports no MS/MS spectra gives an empty list without any
/// file access. An acquisition that cannot be opened is logged at ERROR, reported as
/// "FileCannotOpen" (information: the file path) through the callback when one is set, and gives
/// an empty list. Failures while the rows are read throw an event naming the file path:
/// "FileDoesntExist", "FileCannotOpen", "DataCorrupt" (a format error, or a database error: the
/// list would lack the rows after it) and "FileCannotWriteCache" (a cache error, also precursor
/// and spectrum rows that do not pair); other errors pass out unchanged. Bodies share nothing; each call
/// opens and releases its own reader.
class PrecursorInfoSource {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<std::vector<qarn::algorithm::PrecursorInfo>>;

  PrecursorInfoSource();

  /// None.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  /// "FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt",
  /// "LineSpectraMissing", "UnsuitableData" (the last two are never raised here).
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const&) {}
  /// The callback of the current item (not owned; set by the node before process).
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }

  /// Appends one record per MS/MS spectrum of the acquisition described by `info`.
  void process(qarn::io::mavo::MsInputInfo const& info, std::vector<qarn::algorithm::PrecursorInfo>& precursors) const;

private:
  mutable qarn::logging::Logger logger_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
};

}  // namespace qarn::zvx
