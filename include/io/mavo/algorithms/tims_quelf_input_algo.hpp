#pragma once

#include <ioutils/ms_input_info.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/data_frame.hpp>
#include <datastructures/precursor_info.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qarn::io::tims {
class SequentialFrameReaderTDF;
}

namespace qarn::io::mavo {

/// Which QUELF precursors a reader call sequence reads.
struct QuelfReaderConfig {
  /// With `selectionMode` 0: the precursor numbers to read.
  std::set<std::size_t> precursorIds;
  /// Precursors read stripe by stripe: one output item per 1/K0 interval, in vector order.
  std::map<std::size_t, std::vector<qarn::algorithm::ClosedInterval<double>>> mobilityStripes;
  /// 0: only the precursors of `precursorIds`; any other value: every precursor.
  std::int32_t selectionMode = 1;
};

/// Body of a chunk-producer node that reads the MS/MS spectra of an ion-mobility acquisition
/// one precursor at a time. For each precursor it sums the precursor's QUELF frames over its scan
/// range (or over a mobility stripe), projects the sum onto one profile over time-of-flight
/// indices, picks the peaks with the summed-profile peak finder, converts their positions to m/z
/// with the precursor's parent-frame calibration and gives each the acquisition's expected peak
/// width. One call makes one item; the done flag marks the last item of an input.
///
/// The precursor tables are walked by one sequential reader, in order; the summing and peak
/// picking of the next precursors (at most twice the task pool's threads ahead) run at the same
/// time on the task pool, and every call hands out the item of the next precursor in the
/// reader's order. What a call logs and reports (progress, events) is kept for the call that
/// hands out its item, so that the calls behave as if each had read its precursor alone.
///
/// Events: "FileCannotOpen" (reported, text: the acquisition folder), "NoPrecursors" (only
/// requested precursors and none in the window), "DataCorrupt" and "ReaderException" (text: the
/// acquisition's file name), "InvalidParameters" (setParameters). A call that throws or reports
/// one of them ends the sequence (done flag set), so that a Continue policy cannot repeat the
/// same failing call forever. One thread at a time.
class TimsQuelfInputAlgo {
public:
  /// One row per peak in increasing m/z: m/z, intensity (height or area), FWHM in Da.
  using PeakList = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
      qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>,
      qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>,
      qarn::algorithm::Attribute<qarn::algorithm::tags::FWHM<qarn::algorithm::tags::MZ>, double>>>;

  /// One output item. A call that read nothing leaves it default.
  struct QuelfData {
    PeakList peaklist;
    qarn::algorithm::PrecursorInfo precursor;
    /// Set only for an item read from a mobility stripe.
    std::optional<qarn::algorithm::ClosedInterval<double>> mobilityRange;
  };

  using input_typelist = boost::mpl::vector<MsInputInfo, QuelfReaderConfig>;
  using output_typelist = boost::mpl::vector<QuelfData>;

  TimsQuelfInputAlgo();
  ~TimsQuelfInputAlgo();
  TimsQuelfInputAlgo(TimsQuelfInputAlgo const&) = delete;
  TimsQuelfInputAlgo& operator=(TimsQuelfInputAlgo const&) = delete;

  /// "sumPeakFinderResolution" (15000), "useAreaAsIntensity" (false), "rtMinInSeconds" (0) and
  /// "rtMaxInSeconds" (1e11).
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  /// "FileCannotOpen", "DataCorrupt", "NoPrecursors", "ReaderException", "InvalidParameters".
  static void getEventList(std::set<std::string>& events);

  /// Reads the four parameters; a window minimum not below its maximum throws the event
  /// "InvalidParameters" naming both values, and the window stays as it was.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Fills `out` with the next item of the acquisition described by `info`.
  void process(MsInputInfo const& info, QuelfReaderConfig const& config, QuelfData& out);

  /// True when the item of the last call was the last one of its input.
  bool done() const { return done_; }
  bool isFinished() const { return done_; }
  /// True when the last call filled its item with a precursor (false for a call that found
  /// nothing to read, for instance after "FileCannotOpen" or with no precursor requested).
  bool deliveredPrecursor() const { return delivered_; }
  /// The same flag for the chunk-producer node: a call that read no precursor makes no chunk.
  bool deliveredChunk() const { return delivered_; }
  /// Forgets the reader and every counter; the next call starts a new input.
  void reset();

  double sumPeakFinderResolution() const { return sumPeakFinderResolution_; }
  bool useAreaAsIntensity() const { return useAreaAsIntensity_; }
  double rtMinInSeconds() const { return rtMinInSeconds_; }
  double rtMaxInSeconds() const { return rtMaxInSeconds_; }
  std::size_t precursorsRead() const { return precursorsRead_; }
  std::size_t precursorCount() const { return precursorCount_; }
  std::size_t readerCounter() const { return readerCounter_; }

  /// The callback of the item being made (not owned; null outside a call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  struct Lookahead;
  struct PlannedCall;

  void read(MsInputInfo const& info, QuelfReaderConfig const& config, QuelfData& out);
  bool openReader(MsInputInfo const& info, QuelfReaderConfig const& config, std::string const& folder);
  bool cancellationRequested() const;
  void reportProgress(std::size_t readerCounter, double progress);
  double progress() const;
  /// Plans calls until `lookahead` calls are waiting or the sequence is planned to its end.
  void planAhead(MsInputInfo const& info, QuelfReaderConfig const& config, std::size_t lookahead);
  /// What the next call of the sequence does, from the reader's current position on; moves the
  /// reader on as that call would.
  void planCall(MsInputInfo const& info, QuelfReaderConfig const& config, PlannedCall& call);
  /// Hands out the next planned call's item into `out`.
  void deliver(QuelfReaderConfig const& config, QuelfData& out);
  /// Ends the sequence: done flag, closing log lines, reader and planned calls released.
  void finishSequence(bool cancelled);
  /// Forgets the planned calls (their jobs are waited for).
  void discardPlanned();

  qarn::logging::Logger logger_;
  bool done_ = false;
  bool delivered_ = false;
  std::size_t precursorsRead_ = 0;
  std::size_t precursorCount_ = 0;
  std::size_t readerCounter_ = 0;
  std::unique_ptr<qarn::io::tims::SequentialFrameReaderTDF> reader_;
  double sumPeakFinderResolution_ = 15000.0;
  bool useAreaAsIntensity_ = false;
  double rtMinInSeconds_ = 0.0;
  double rtMaxInSeconds_ = 1e11;
  std::string folder_;
  std::unique_ptr<Lookahead> lookahead_;
};

}  // namespace qarn::io::mavo
