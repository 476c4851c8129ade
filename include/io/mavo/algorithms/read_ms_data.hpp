#pragma once

#include <ioutils/ms_input_info.hpp>

#include <datastructures/lcms_map.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

class CppSQLite3DB;

namespace qarn::io::mavo {

/// Body of the node "ReadMsData": reads the LC-MS map of an older-format acquisition. It opens
/// the acquisition through the facade (in the description's calibration state, if any), checks
/// on its cache that the MS1 line spectra suit LC-MS processing (at least two of scan mode 0,
/// one polarity, one acquisition mode; acquisition ranges varying by more than 1 Th only warn),
/// reads the map through the sequential peak-list reader, optionally denoised online, and gives
/// the reference transformation for a later recalibration when no calibration state is selected.
///
/// Fatal failures are thrown as ProcessingEvent: "FileDoesntExist", "FileCannotOpen",
/// "DataCorrupt" (malformed files, line m/z arrays out of order, a spectrum's stored calibration
/// that is refused), "FileCannotWriteCache" (text of these four: the description's file name, or
/// for a refused stored calibration "<file that stores it>, spectrum <id>"), "LineSpectraMissing" and "UnsuitableData" (text: the message),
/// "ReaderException" for any other error. Non-fatal ones are reported through the callback when
/// one is set: "MassAcquisitionRangeVaries", "ReferenceTransformatorMissing", "EmptyLcmsMap"
/// (a cancelled read; the map then holds the complete rows read). Each call builds its own
/// facade and reader. One thread at a time.
class ReadMsData {
public:
  using input_typelist = boost::mpl::vector<MsInputInfo>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::LCMSMap, qarn::calibration::ICalibrationTransformatorConstPtr>;

  ReadMsData();

  /// "enableDenoising" and "trafosWithTemperatureInfo", both true by default, none required.
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  /// The ten events the node may meet.
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Fills `map` and `referenceTransformator` (both emptied first) from the described acquisition.
  void process(MsInputInfo const& info, qarn::algorithm::LCMSMap& map,
               qarn::calibration::ICalibrationTransformatorConstPtr& referenceTransformator);

  bool denoisingEnabled() const { return enableDenoising_; }
  bool trafosWithTemperatureInfo() const { return trafosWithTemperatureInfo_; }

  /// The callback of the item being processed (not owned; null outside a call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void readMap(MsInputInfo const& info, qarn::algorithm::LCMSMap& map,
               qarn::calibration::ICalibrationTransformatorConstPtr& referenceTransformator);
  void validate(CppSQLite3DB& db, std::string const& path);
  void report(std::string const& name, std::string const& info) const;

  mutable qarn::logging::Logger logger_;
  bool enableDenoising_ = true;
  bool trafosWithTemperatureInfo_ = true;
};

}  // namespace qarn::io::mavo
