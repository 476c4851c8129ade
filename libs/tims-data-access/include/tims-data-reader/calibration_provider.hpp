#pragma once

#include <tims-data-reader/frame_info.hpp>
#include <tims-data-reader/i_calibration_provider.hpp>

#include <calibration-reader/calibration_reader_sqlite.hpp>
#include <calibration-reader/calibration_state_selector.hpp>
#include <tdf-calibration-reader/tdf_calibration_reader_impl.hpp>

#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qarn::io::tims {

/// The calibration provider of an opened frame store (or spectra store). The constructor chooses
/// the source once:
///
/// - without a selector, the store's own calibration (the calibration database is not looked at);
/// - with one, the state that the selector chooses in "calibration.sqlite" of the analysis
///   directory. A missing file is logged at WARN; a file that exists but cannot be opened or read
///   is logged at WARN with the reason; a usable file without a matching state only leaves the
///   DEBUG line of the store's own calibration. In each of these cases a "uuid" selector fails
///   with CalibrationStateError, any other falls back to the store's own calibration.
///
/// The reader of the store's own calibration tables is always built, so that getRawMzTrafo stays
/// available while a state is in use. After construction nothing changes: calls may run
/// concurrently as far as the readers and the frame information lookup allow it.
class CalibrationProvider final : public ICalibrationProvider {
 public:
  /// The frame's record (polarity and temperatures), bound by the store reader to its frame table
  /// cache; the reference must stay valid while the provider lives.
  using GetFrameInfo = std::function<const detail::FrameInfo&(std::int64_t)>;

  /// Errors: std::invalid_argument "need non-null getFrameInfo" (and "need non-null database");
  /// with a selector that needs the analysis information and an empty frame table,
  /// "Unexpectly missing frame polarity information!"; CalibrationStateError "Requested uuid <key>
  /// not found in calibration.sqlite"; a file-system error other than "not found" while the
  /// calibration file is looked for; SQLite errors of the frame table queries and the errors of
  /// the store's calibration tables (TdfCalibrationReaderImpl). A failed construction leaves
  /// nothing open.
  CalibrationProvider(const boost::filesystem::path& analysisDirectory, std::shared_ptr<CppSQLite3DB> db,
                      std::optional<calibration::CalibrationStateSelector> selector, bool isTdf,
                      GetFrameInfo getFrameInfo);
  ~CalibrationProvider() override;

  std::optional<std::string> getCalibrationInfoString(bool negative, const std::string& key) const override;
  std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative, const std::string& key) const override;
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const override;
  std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frameId) const override;
  /// With a state: without `withTemperatureInfo`, a state's own per-frame transformation as
  /// stored; otherwise the state's transformation for the frame's polarity and temperatures (its
  /// own with the temperatures attached, or its reference compensated to them). With the store's
  /// own calibration: the frame's transformation compensated to its temperatures, for both values
  /// of the flag.
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getUnapproximatedMzTrafo(
      std::int64_t frameId, bool withTemperatureInfo) const override;
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getRawMzTrafo(std::int64_t frameId,
                                                                              bool withTemperatureInfo) const override;
  std::optional<std::string> getCalibrationStateId() const override;
  bool usingStateFromCalibrationFile() const override { return stateReader_ != nullptr; }

 private:
  std::unique_ptr<calibration::CalibrationReaderSqlite> openState(const boost::filesystem::path& analysisDirectory,
                                                                  CppSQLite3DB& db,
                                                                  calibration::CalibrationStateSelector& selector,
                                                                  bool isTdf, const std::string& storePath);

  mutable logging::Logger logger_;
  GetFrameInfo getFrameInfo_;
  std::unique_ptr<calibration::CalibrationReaderSqlite> stateReader_;
  std::unique_ptr<tims_calibration::TdfCalibrationReaderImpl> tables_;
};

}  // namespace qarn::io::tims
