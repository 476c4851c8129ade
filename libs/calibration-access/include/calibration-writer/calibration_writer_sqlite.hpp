#pragma once

#include <calibration-writer/calibration_writer_options.hpp>
#include <calibration-writer/essential_calibration_information.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <qarn/logging/logger.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qarn::io::calibration {

class CalibrationWriterSqliteImpl;

/// Adds one new calibration state to the calibration database "calibration.sqlite" of an
/// acquisition directory and fills it: the essential information of each polarity, lock-mass
/// diagnostics, every frame's m/z and mobility calibration, reference m/z calibrations and the
/// digitizer constants.
///
/// The writer holds one immediate transaction (SQLite's write lock) from its construction to its
/// destruction: commitTransaction makes everything written so far permanent and opens the next one,
/// rollbackTransaction discards everything since the last commit and opens the next one. Destroyed
/// without a commit, it leaves an existing file as it was and removes a file that it created itself
/// (unless another writer committed a state into it meanwhile). Every write happens inside the
/// transaction; when a renewed transaction could not be begun, every later write fails.
///
/// Frames are the 1-based frame (or spectrum) numbers; `negative` selects the polarity ("-" when
/// true, "+" when false). A failed write leaves the transaction open with whatever it wrote before
/// the failure; the caller goes on, rolls back or destroys the writer.
///
/// The frame and reference operations log database errors and other errors at ERROR and pass them
/// on; a database error of SQLite code 19 (the frame, reference or Id exists already) becomes a
/// std::runtime_error with the texts given below. The other operations pass errors on unlogged.
/// Errors the writer raises itself carry the calibration file path (boost::errinfo_file_name).
///
/// One thread at a time. Typical use (the calibration workflows): construct with source "mavo";
/// setEssentialCalibrationInformation for the acquisition's polarity; addLockMassDiagnostics per
/// lock-mass trace; addFrameTransformators (or addFrameTransformator) with fillGaps for the
/// calibrated frames in increasing order, starting with frame 1; cloneFrameMzTransformator and
/// cloneMobilityTransformator (last frame, last frame + 1, number of frames); commitTransaction;
/// getCalibrationStateId.
class CalibrationWriterSqlite {
public:
  /// Opens the calibration file of `directory`, or creates it with the calibration schema, and
  /// starts the new state: a random version-4 UUID as its key, the current time and `source`.
  /// Errors: "Specified analysis directory does not exist.", "Specified analysis directory is not a
  /// directory.", "Invalid sqlite format in <file>" (an existing file of another schema type or
  /// version, logged at ERROR first), "<file> is not a regular file: <what it is>" (a FIFO, a
  /// device or a directory in its place, refused before it is opened), "Someone else acquired a
  /// lock on the database; needed to busy-wait." (another writer holds the file past the busy
  /// time-out; the wait is announced at WARN when it begins), "Stopped while waiting for the lock
  /// on the calibration file <file>" (CalibrationWriterOptions::stopRequested), database errors.
  CalibrationWriterSqlite(std::string const& directory, std::string const& source,
                          CalibrationWriterOptions const& options = {});
  /// Rolls back what was not committed (a failure of that rollback is logged at ERROR, never
  /// thrown) and removes a file this writer created and never committed to.
  ~CalibrationWriterSqlite();
  CalibrationWriterSqlite(CalibrationWriterSqlite const&) = delete;
  CalibrationWriterSqlite& operator=(CalibrationWriterSqlite const&) = delete;

  /// Writes the polarity's 25 information entries. Once per polarity: "Can't set essential
  /// calibration information for negative polarity more than once." or "Can't set essential
  /// calibration information more than once." (positive).
  void setEssentialCalibrationInformation(bool negative, EssentialCalibrationInformation const& info);
  /// One information entry with a text value.
  void addCalibrationInformation(bool negative, std::string const& key, std::string const& value);
  /// One lock-mass row; the rows of a state are numbered 1, 2, 3 ... in the order of writing.
  void addLockMassDiagnostics(LockMassCalibrationDiagnostic const& diagnostic);

  /// The frame's own m/z calibration. With `fillGaps` and a frame above 1, the frames between the
  /// last frame with its own calibration (or the last filled frame) and this one get that last
  /// frame's calibration ("Cannot fill frame gaps, missing calibrator for prior frame" when there is
  /// none). Time-of-flight calibrations must share the state's digitizer constants ("Digitizer
  /// constants must not change!"). Code 19: "Transformator already set for id <frame>".
  void addFrameTransformator(std::int64_t frame, qarn::calibration::ICalibrationTransformator const& mz, bool fillGaps);
  /// The frame's own m/z calibration and its mobility calibration, both with the same gap filling.
  /// Equal mobility calibrations share one TimsCalibration row.
  void addFrameTransformators(std::int64_t frame, qarn::calibration::ICalibrationTransformator const& mz,
                              qarn::calibration::tims::ITransformator const& mobility, bool fillGaps);
  /// The frame's mobility calibration alone. Code 19: "Transformator already set for id <frame>".
  void addMobilityTransformatorForFrame(std::int64_t frame, qarn::calibration::tims::ITransformator const& mobility,
                                        bool fillGaps);
  /// One mobility calibration for frames 1 to `numberOfFrames`. Code 19: "Mobility transformator
  /// already set for an Id in (1, <n>)".
  void addMobilityTransformatorForAllFrames(qarn::calibration::tims::ITransformator const& mobility,
                                            std::int64_t numberOfFrames);
  /// The polarity's reference m/z calibration; returns its Id, -2 (negative) or -1 (positive).
  /// Code 19: "Transformator already set for this polarity".
  std::int64_t addReferenceTransformator(bool negative, qarn::calibration::ICalibrationTransformator const& mz);

  /// Frames first to last get the m/z calibration of frame `source` ("Failed to clone frame mz
  /// transformator for source frame [<source>]" when it has none in this state).
  void cloneFrameMzTransformator(std::int64_t source, std::int64_t first, std::int64_t last);
  /// The same for the mobility calibration ("Failed to clone mobility transformator for source frame
  /// [<source>]").
  void cloneMobilityTransformator(std::int64_t source, std::int64_t first, std::int64_t last);

  /// Makes everything written so far permanent, then begins the next transaction. When that begin
  /// fails the commit stands, the error is thrown, and every later write fails.
  void commitTransaction();
  /// Discards everything since the last commit (the state row too, before the first commit: it is
  /// written anew in the next transaction) and begins the next transaction.
  void rollbackTransaction();

  /// The state's key (version-4 UUID text), valid from construction on.
  std::string getCalibrationStateId() const;
  /// The calibration file path.
  std::string const& getCalibrationFile() const { return file_; }
  /// True while the file is one this writer created and nothing was committed to it yet.
  bool createdTheFile() const { return newFile_; }

private:
  friend struct CalibrationWriterSqliteTestPeer;

  /// True when the file is gone.
  bool removeCreatedFile() noexcept;
  /// Removes the journal files of the removed file.
  void removeLeftovers() noexcept;

  qarn::logging::Logger logger_;
  std::string directory_;
  std::string file_;
  std::unique_ptr<CalibrationWriterSqliteImpl> impl_;
  /// True while the file is one this writer created and nothing was committed to it.
  bool newFile_ = false;
};

}  // namespace qarn::io::calibration
