#pragma once

#include <mavo-calibration-workflows/read_tims_calibrants_settings.hpp>

#include <ioutils/ms_input_info.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/data_frame.hpp>
#include <datastructures/lcms_map.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

/// Body of the serial node "ReadTimsCalibrants": reads the MS1 frames of an ion-mobility
/// acquisition inside a retention-time window and finds in each the peaks near the reference
/// masses (and the lock mass). Outputs: the calibrant table (row i: frame i's retention time,
/// calibrant peaks and a private copy of its m/z transformation), the acquisition's reference
/// m/z transformation, one metadata record per frame (row i <-> record i) and, with mobility
/// calibration enabled, the outcome of the mobility recalibration over the frames where the
/// mobility calibrants are found best (which may replace the records' mobility transformations).
///
/// Failures end the call with a processing event: "InvalidParameters" (configuration),
/// "FileCannotOpen" (reported through the callback; thrown when there is none),
/// "FrameDataMissing" (fewer than two frames), "DataCorrupt" (corrupt frame store, text: the
/// data file), "ReaderException" (any other failure, text: the data file); events of the
/// extraction, the range search and the mobility calibration pass on unchanged. The store is
/// only read.
class ReadTimsCalibrants {
public:
  using DataFrameType = qarn::algorithm::DataFrame<int, int>;
  using MobilityOutcome = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  using input_typelist = boost::mpl::vector<MsInputInfo>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::LCMSMap, qarn::calibration::ICalibrationTransformatorConstPtr,
                                             std::vector<ScanMetaData>, MobilityOutcome>;

  ReadTimsCalibrants();

  /// The seventeen parameters of the node, with defaults, descriptions and constraints.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// The twelve events the node declares.
  static void getEventList(std::set<std::string>& events);

  /// Reads and checks the parameters; inconsistent values throw "InvalidParameters", an unknown
  /// tolerance unit the unit parser's std::runtime_error.
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  /// The configuration as one line.
  std::string parametersToString() const;

  void process(MsInputInfo const& input, qarn::algorithm::LCMSMap& calibrants,
               qarn::calibration::ICalibrationTransformatorConstPtr& reference, std::vector<ScanMetaData>& metaData,
               MobilityOutcome& mobility);

  /// The first and last row of `mobilityCalibrants` that the calibrant-spectrum selection picks
  /// inside the mobility retention-time window (its events pass on).
  std::pair<std::int32_t, std::int32_t> findBestMobilityCalibrantRange(
      qarn::algorithm::LCMSMap const& mobilityCalibrants) const;
  /// The MS1 frames of `directory` strictly inside `rtRange`, kept to the windows around the
  /// mobility reference masses and summed scan by scan and index by index (saturating).
  DataFrameType readMergedDataFrame(std::string const& directory,
                                    qarn::algorithm::ClosedInterval<double> const& rtRange) const;

  ReadTimsCalibrantsSettings const& settings() const { return settings_; }

  /// The callback of the item being processed (not owned; may be null).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void report(std::string const& name, std::string const& info) const;
  void readFrames(std::string const& directory, MsInputInfo const& input, qarn::algorithm::LCMSMap& calibrants,
                  qarn::calibration::ICalibrationTransformatorConstPtr& reference, std::vector<ScanMetaData>& metaData,
                  MobilityOutcome& mobility);

  ReadTimsCalibrantsSettings settings_;
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::io::mavo
