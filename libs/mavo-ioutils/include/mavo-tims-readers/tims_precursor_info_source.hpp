#pragma once

#include <ioutils/ms_input_info.hpp>

#include <datastructures/precursor_info.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>
#include <vector>

namespace qarn::io::mavo {

/// Body of a serial algorithm node that lists the MS/MS precursors of an ion-mobility acquisition:
/// one PrecursorInfo per precursor whose frames lie in the retention-time window (bounds
/// excluded), in the order the sequential frame reader serves them. QUELF precursors are read
/// when the window holds QUELF frames, otherwise the precursors of automatic MS/MS frames; an
/// acquisition with neither gives no records.
///
/// Failures: a store that cannot be opened is reported as "FileCannotOpen" (text: the acquisition
/// folder) and nothing is read; corrupt data throws "DataCorrupt", any other reader failure
/// "ReaderException" (text: the acquisition's file name). Records appended before a failure stay.
/// One thread at a time.
class TimsPrecursorInfoSource {
public:
  using input_typelist = boost::mpl::vector<MsInputInfo>;
  using output_typelist = boost::mpl::vector<std::vector<qarn::algorithm::PrecursorInfo>>;

  TimsPrecursorInfoSource();

  /// Declares "rtMinInSeconds" (default 0) and "rtMaxInSeconds" (default 1e11).
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  /// "DataCorrupt", "FileCannotOpen", "ReaderException" and "InvalidParameters".
  static void getEventList(std::set<std::string>& events);

  /// Reads the window; a minimum not below the maximum throws the ProcessingEvent
  /// "InvalidParameters" naming both values and leaves the window unchanged.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Appends the precursors of the acquisition described by `info` to `precursors`.
  void process(MsInputInfo const& info, std::vector<qarn::algorithm::PrecursorInfo>& precursors);

  double rtMinInSeconds() const { return rtMinInSeconds_; }
  double rtMaxInSeconds() const { return rtMaxInSeconds_; }

  /// The callback of the item being processed (not owned; null outside a call). Without one, a
  /// store that cannot be opened throws "FileCannotOpen" instead of reporting it.
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  qarn::logging::Logger logger_;
  double rtMinInSeconds_ = 0.0;
  double rtMaxInSeconds_ = 1e11;
};

}  // namespace qarn::io::mavo
