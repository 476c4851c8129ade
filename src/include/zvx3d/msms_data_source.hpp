#pragma once

#include <calibration-reader/calibration_state_selector.hpp>
#include <datastructures/precursor_info.hpp>
#include <io/mavo/algorithms/incremental_msms_reader.hpp>
#include <io/sequential-peaklist-reader/qdx.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qarn::zvx {

/// The MS/MS peak list of the LC-MS path: m/z, intensity, FWHM in m/z.
using Peaklist = qarn::io::mavo::LcmsMsmsPeaklist;

/// Body of the chunk-producer node "MsmsSource" of the 3D workflow. For each input item (the
/// calibration state the MS path settled on, if any) it opens the older-format acquisition
/// "filename" once, checks that its MS/MS line spectra are usable (one acquisition mode among the
/// scan-mode-2 spectra; an acquisition range that varies by at most 0.01 Da over all MS/MS line
/// spectra) and then hands out one MS/MS spectrum per call, in retention-time order, read with
/// that calibration state: its precursor record and its peak list.
///
/// A call that finds no further spectrum (exhausted, cancelled or the body disabled) delivers
/// nothing and finishes the body: the node makes no chunk for it, so n spectra give n chunks and
/// none give none (`deliveredChunk`).
///
/// Events: "FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FileCannotWriteCache" (text: the
/// file name; for a refused stored spectrum calibration, DataCorrupt with "<file>, spectrum <id>"
/// of the file that stores it), "UnsuitableData" (empty text), "MsmsReaderError"; "LineSpectraMissing" is declared
/// only. Other reader errors pass out unchanged. One thread at a time.
class MSMSDataSource {
public:
  using input_typelist = boost::mpl::vector<std::optional<qarn::io::calibration::CalibrationStateSelector>>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::PrecursorInfo, Peaklist>;
  using sequential_reader_type = qarn::io::SequentialPeaklistReaderQDX<Peaklist>;
  using incremental_reader_type = qarn::io::mavo::QdxMsmsSpectrumSource;

  /// The largest spread (Da) of the acquisition range bounds that the MS/MS spectra may show.
  static constexpr double kAcceptedRangeSpread = 0.01;

  MSMSDataSource();

  /// "filename" (required, empty) and "enable" (true).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Fills the next spectrum's precursor record and peak list (see the class comment).
  void process(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector,
               qarn::algorithm::PrecursorInfo& precursor, Peaklist& peaklist);

  /// True after construction and reset() until a call finds nothing more to hand out.
  bool hasMore() const { return hasMore_; }
  /// The chunk-producer node's view of hasMore.
  bool isFinished() const { return !hasMore_; }
  /// True when the last call filled its outputs with a spectrum.
  bool deliveredChunk() const { return delivered_; }
  /// Starts over: the next call opens the acquisition again.
  void reset();

  /// The callback of the chunk being made (not owned).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void open(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector);
  void openChecked(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector);

  qarn::logging::Logger logger_;
  std::string filename_;
  bool hasMore_ = true;
  bool enable_ = true;
  bool delivered_ = false;
  std::shared_ptr<sequential_reader_type> sequentialReader_;
  std::shared_ptr<incremental_reader_type> incrementalReader_;
};

}  // namespace qarn::zvx
