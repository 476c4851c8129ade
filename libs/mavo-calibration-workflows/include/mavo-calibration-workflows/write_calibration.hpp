#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <ioutils/ms_input_info.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qarn::io::calibration {
class CalibrationWriterSqlite;
}

namespace qarn::mavo_calibration {

/// Node body that stores the outcome of a recalibration as one new calibration state in the
/// acquisition's "calibration.sqlite" (beside the acquisition's data file) and passes the
/// description on with its calibration-state selector naming that state.
///
/// A state is written only for a non-empty metadata map and when at least one of the mass, the
/// lock-mass and the mobility recalibration succeeded; without a success the selector is cleared,
/// with an empty map it is kept. The state holds the information of the acquisition's polarity,
/// the lock-mass rows and every frame's (or spectrum's) m/z and, for frame stores, mobility
/// transformation: the map's frames in ascending order, frame 1 first (taking the first entry's
/// transformations when the map starts above 1), the gaps between stored frames filled from the
/// frame before, and the frames after the last one up to the number of MS plus MS/MS spectra
/// given the last one's transformations. One writer, one transaction, one commit per state.
///
/// A failed write leaves nothing of the new state (a calibration file the writer created is
/// removed), logs at ERROR, clears the selector and raises "WriteCalibrationIoError" with the
/// analysis directory and the failure's text: reported through the algorithm callback when the
/// body has one (the call then returns normally), thrown otherwise.
///
/// Progress goes to the callback while the frames are stored and once more (1.0) right after the
/// commit. The body keeps no state between calls besides its parameter.
class WriteCalibration {
public:
  using MetadataMap = qarn::io::mavo::CalibrationMetaDataList;
  using MobilityCharacteristics = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  using input_typelist =
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, MetadataMap, LcmsCalibrationDiagnostics, MobilityCharacteristics>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;

  WriteCalibration();

  /// Declares `referenceMobilityCCSList` (list of double, empty by default, not required).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// Adds "WriteCalibrationIoError".
  static void getEventList(std::set<std::string>& events);
  /// Reads `referenceMobilityCCSList`; a value of another type fails with the parameter model's error.
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }

  void process(qarn::io::mavo::MsInputInfo const& input, MetadataMap const& metadata,
               LcmsCalibrationDiagnostics const& diagnostics, MobilityCharacteristics const& mobility,
               qarn::io::mavo::MsInputInfo& output) const;

  std::vector<double> const& referenceMobilityCCSList() const { return referenceMobilityCCSList_; }

private:
  /// Writes and commits the state; returns its key. Throws on any failure.
  std::string writeState(qarn::io::mavo::MsInputInfo const& input, MetadataMap const& metadata,
                         LcmsCalibrationDiagnostics const& diagnostics, MobilityCharacteristics const& mobility,
                         std::string const& directory) const;
  void storeFrames(qarn::io::calibration::CalibrationWriterSqlite& writer, qarn::io::mavo::MsInputInfo const& input,
                   MetadataMap const& metadata) const;
  void reportProgress(double fraction) const;

  mutable qarn::logging::Logger logger_;
  std::vector<double> referenceMobilityCCSList_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
};

}  // namespace qarn::mavo_calibration
