#pragma once

#include <tims-data-reader/normalization_type.hpp>
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <datastructures/attribute.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/data_frame.hpp>
#include <datastructures/precursor_info.hpp>
#include <datastructures/table_row.hpp>
#include <datastructures/tags.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::tims {

/// The MS level of a sequential reader: 1 reads QUELF MS/MS precursors (MsMsType 8), any other
/// value MS1 frames (MsMsType 0).
struct SequentialReaderMsLevel {
  enum type { MS1 = 0, MSMS = 1 };
};

/// A retention-time window in seconds (exclusive bounds), bound to the statements as parameters.
using RtWindowRow = algorithm::TableRow<algorithm::AttributeList<algorithm::Attribute<algorithm::tags::RT, algorithm::ClosedInterval<double>>>>;

/// 1 for "+", -1 for any other text.
int polarityToInt(const std::string& polarity);

/// Sums scans [scanBegin, scanEnd) of the frames `frameIds` of `reader` into `frame` (cleared
/// first), each frame decoded with `normalization` into `scratch` first: equal (scan, index)
/// pairs of different frames become one pair with the summed intensity (saturated at the int
/// maximum). Buffer scan i is scan scanBegin + i; the buffer ends with the last scan that holds a
/// pair. Frames with different scan counts throw std::runtime_error "All frames in one cycle must
/// have the same number of scans."; the decoder's errors pass through.
void sumQuelfFrames(TdfReader& reader, const std::vector<unsigned long>& frameIds, std::uint32_t scanBegin,
                    std::uint32_t scanEnd, NormalizationType normalization, algorithm::DataFrame<int, int>& frame,
                    algorithm::DataFrame<int, int>& scratch, ScanStaging& staging);

/// Walks the frames of one kind of a frame store in Time order, optionally inside a retention-time
/// window (bounds excluded): MS1 frames (MsMsType 0) and auto-MS/MS frames (MsMsType 2) one per
/// item, QUELF precursors (MsMsType 8) one per precursor with the list of frames that fragmented
/// it. Describes the current item (time, frame, polarity, charge, precursor record,
/// normalisation, m/z and mobility transformations) and decodes its frame. Reads only; serves one
/// thread.
class SequentialFrameReaderTDF {
 public:
  /// Opens a TdfReader on the directory with the selector. Besides the reader's errors:
  /// std::runtime_error "SequentialFrameReaderTdf does not support non-tdf formats." / "... TDF
  /// before version 1.0." / "... TDF after version 3.0", "Unsupported MsMsType <t>." for a type
  /// other than 0, 2 and 8, and the SQLite errors of missing tables, columns or the IMSICC_Active
  /// property (MsMsType 2, and 8 when QUELF frames are selected; without any, the QUELF tables are
  /// not read and the reader is at its end).
  SequentialFrameReaderTDF(const boost::filesystem::path& analysisDirectory,
                           std::optional<calibration::CalibrationStateSelector> selector, std::int32_t msmsType,
                           const std::optional<RtWindowRow>& window = std::nullopt);
  SequentialFrameReaderTDF(const boost::filesystem::path& analysisDirectory,
                           std::optional<calibration::CalibrationStateSelector> selector,
                           SequentialReaderMsLevel::type level, const std::optional<RtWindowRow>& window = std::nullopt);
  SequentialFrameReaderTDF(TdfReader&& reader, std::int32_t msmsType, const std::optional<RtWindowRow>& window = std::nullopt);

  bool eof() const;
  /// std::runtime_error "EOF. There is no 'current spectrum'." at the end.
  void throwIfEof() const;
  void next();

  std::uint32_t frameCount() const { return frameCount_; }
  std::uint32_t precursorCount() const { return precursorCount_; }
  std::int32_t getMsmsType() const { return msmsType_; }

  double getRT() const;
  /// QUELF: the first frame of the current precursor (std::runtime_error for a precursor without
  /// frames).
  std::int64_t getFrameId() const;
  std::int32_t getPolarity() const;
  /// The precursor charge signed by the polarity (MS/MS kinds only).
  std::int32_t getCharge() const;
  algorithm::PrecursorInfo getMsmsInfo() const;
  /// ScanNumBegin and ScanNumEnd of the current QUELF precursor (std::runtime_error for other kinds).
  std::pair<std::uint32_t, std::uint32_t> getPrecursorScanRange() const;
  NormalizationType getNormalizationTypeForFrame() const;
  qarn::calibration::ICalibrationTransformatorConstPtr getTransformator(bool withTemperatureInfo) const;
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceTransformator() const;
  /// Cached until next. CorruptDataError "No mobility calibration for frame <id>." when the frame
  /// has none.
  std::shared_ptr<const qarn::calibration::tims::ITransformator> getMobilityTransformator() const;
  std::shared_ptr<const qarn::calibration::tims::ITransformator> getMobilityTransformator(std::uint64_t frameId) const;
  std::optional<std::string> getCalibrationStateId() const { return reader_.getCalibrationStateId(); }

  /// Decodes every scan of the current frame (QUELF: the precursor's first frame) with its
  /// normalisation into `frame` (cleared first): one buffer scan per scan.
  void getFrame(algorithm::DataFrame<int, int>& frame);

  /// QUELF: sums the current precursor's MS/MS frames over scans [scanBegin, scanEnd) into
  /// `frame` (cleared first), with the current normalisation (sumQuelfFrames). Equal (scan,
  /// index) pairs of different frames become one pair with the summed intensity (saturated at the
  /// int maximum). Buffer scan i is scan scanBegin + i; the buffer ends with the last scan that
  /// holds a pair. Frames read with different scan counts throw std::runtime_error "All frames in
  /// one cycle must have the same number of scans."; a range beyond a frame's scans throws as
  /// requireQuelfScanRange does; the decoder's errors pass through. std::runtime_error for other
  /// kinds and at the end.
  void getFrameForQUELF(algorithm::DataFrame<int, int>& frame, std::uint32_t scanBegin, std::uint32_t scanEnd);

  /// Checks that a scan range of the current QUELF precursor ending at `scanEnd` lies inside
  /// every one of its MS/MS frames: otherwise CorruptDataError "Scan range of precursor <p> ends
  /// at scan <e>, beyond the <n> scans of frame <f>." (database path and frame attached). The
  /// range comes from the precursor's rows, so the database is named, not the binary file.
  void requireQuelfScanRange(std::uint32_t scanEnd) const;

  /// NumScans of a frame (CorruptDataError for a frame without a row or with an invalid count:
  /// NULL, not an integer, negative or beyond 32 bits), errors carrying the database path and the
  /// frame.
  std::uint32_t getNumScans(std::int64_t frameId) const { return numScansOf(frameId); }

  TdfReader& reader() { return reader_; }

  /// Warns (WARN, naming the database and the frame) about every frame of the store that this
  /// reader passes over because of damage: frames of its kind whose Time is not a finite,
  /// non-negative number (NULL, text, infinite or negative) and that its window therefore
  /// excludes (QUELF: only those whose precursors have no frame inside the window, since a
  /// selected precursor keeps all its frames), and for the MS1 kind also every frame whose
  /// MsMsType is none of 0, 2 and 8 (no
  /// reader serves those). Then, when there was any, one WARN with their number. Returns the
  /// number. The owner that reads the run's frames calls it once, at the end of its reading, so
  /// that the other readers of the same store do not repeat the warnings.
  std::uint64_t warnAboutDroppedFrames() const;

 private:
  void open();
  void preparePrecursor();
  void nextPrecursor();
  void makeQuelfPrecursorInfo();
  void requireMsmsInfoRow() const;
  std::int64_t parentFrame() const;
  std::uint32_t numScansOf(std::int64_t frameId) const;
  void requireScansOfFrame(std::int64_t frameId, std::uint32_t scanEnd) const;
  /// Whether `table` (the program's own name) has `column`.
  bool hasColumn(const char* table, const char* column) const;
  /// Refuses the store when a QuelfFrameMsMsInfo row's Frame is no integer or no frame's Id.
  void requireFramesOfQuelfInfo() const;
  /// The statement of `sql` with the window's bounds bound to ?1 and ?2 (when there is a window).
  CppSQLite3Statement boundStatement(const std::string& sql) const;
  /// The single count that `sql` (with the window bound) yields.
  std::uint32_t countOf(const std::string& sql) const;
  /// The bound values, for the trace of a statement.
  std::string windowText() const;

  TdfReader reader_;
  std::shared_ptr<CppSQLite3DB> db_;
  std::int32_t msmsType_ = 0;
  std::uint32_t frameCount_ = 0;
  std::uint32_t precursorCount_ = 0;
  // The statements behind the cursors below; declared first so that they outlive them.
  CppSQLite3Statement framesStatement_;
  CppSQLite3Statement precursorInfoStatement_;
  CppSQLite3Statement msmsStatement_;
  CppSQLite3Statement precursorsStatement_;
  CppSQLite3Query frames_;
  std::optional<CppSQLite3Query> precursorInfo_;
  std::optional<CppSQLite3Query> msmsInfo_;
  std::optional<CppSQLite3Query> precursors_;
  /// The transformations of the last parent frame of QUELF precursors (consecutive precursors
  /// mostly share their parent): its store's own and its current m/z transformation (without
  /// temperature information) and its mobility transformation once asked for. Transformations
  /// are immutable, so sharing them between precursors changes no result.
  struct ParentCalibration {
    std::int64_t frame = -1;
    qarn::calibration::ICalibrationTransformatorConstPtr raw;
    qarn::calibration::ICalibrationTransformatorConstPtr current;
    std::shared_ptr<const qarn::calibration::tims::ITransformator> mobility;
  };
  /// The m/z transformations of `parent` (read when the parent changes).
  const ParentCalibration& parentCalibration(std::int64_t parent) const;

  mutable ParentCalibration parentCalibration_;
  mutable qarn::calibration::ICalibrationTransformatorConstPtr mzCache_;
  mutable std::shared_ptr<const qarn::calibration::tims::ITransformator> mobilityCache_;
  mutable std::int32_t polarity_ = 0;
  algorithm::PrecursorInfo current_;
  std::optional<std::pair<double, double>> window_;
  mutable logging::Logger logger_;
  // The current QUELF precursor: its scan range, and the IccActive value and frame of its first
  // info row, kept while its rows are consumed.
  std::pair<std::uint32_t, std::uint32_t> scanRange_{0, 0};
  /// The table whose columns ScanNumBegin and ScanNumEnd the precursor statement reads: a store
  /// may place them in Precursors or in QuelfFrameMsMsInfo.
  const char* scanRangeTable_ = "Precursors";
  std::int64_t precursorIccActive_ = 0;
  std::int64_t precursorIccFrame_ = 0;
  bool precursorHasFrames_ = false;
  /// Precursors prepared, and those of them without MS/MS frames (dropped: no spectrum); the
  /// count is reported once the last precursor is passed.
  std::uint64_t precursorsSeen_ = 0;
  std::uint64_t precursorsWithoutFrames_ = 0;
  ScanStaging staging_;
  // Reused by getFrameForQUELF: one decoded frame at a time.
  algorithm::DataFrame<int, int> quelfScratch_;
};

}  // namespace qarn::io::tims
