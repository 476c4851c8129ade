#pragma once

// A stand-in for the calibrant reader of the ion-mobility calibration sub-workflow: it hands out
// what a test prepared for the acquisition (by analysis name) and raises the prepared event, so
// that the graph around the reader can be run without a frame store.

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/lcms_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

/// What the reader hands out for one acquisition.
struct ReaderScript {
  qarn::algorithm::LCMSMap calibrants;
  qarn::calibration::ICalibrationTransformatorConstPtr reference;
  std::vector<qarn::io::mavo::ScanMetaData> frames;
  std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> mobility;
  /// Raised after the outputs are filled: thrown, or reported through the callback when
  /// `reported` is set (the call then returns normally).
  std::optional<std::string> event;
  bool reported = false;
};

class FakeCalibrantReader {
public:
  using Mobility = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::LCMSMap, qarn::calibration::ICalibrationTransformatorConstPtr,
                                             std::vector<qarn::io::mavo::ScanMetaData>, Mobility>;

  /// The reader's twelve events.
  static void getEventList(std::set<std::string>& events) {
    for (char const* name : {"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing", "UnsuitableData",
                             "MassAcquisitionRangeVaries", "ReferenceCalibratorMissing", "NotEnoughCalibrants", "ReaderException",
                             "ProcessFramesError", "InvalidParameters", "MobilityCalibrationError"}) {
      events.insert(name);
    }
  }
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& input, qarn::algorithm::LCMSMap& calibrants,
               qarn::calibration::ICalibrationTransformatorConstPtr& reference,
               std::vector<qarn::io::mavo::ScanMetaData>& frames, Mobility& mobility) const {
    ReaderScript script;
    {
      std::lock_guard<std::mutex> lock(mutex());
      script = scripts().at(input.analysisName);
    }
    calibrants = script.calibrants;
    reference = script.reference;
    frames = script.frames;
    mobility = script.mobility;
    if (!script.event) return;
    qarn::mavo::ProcessingEvent const event(*script.event, "prepared by the test");
    if (!script.reported) throw event;
    if (callback != nullptr) callback->reportEvent(event);
  }

  /// The callback of the item being processed (not owned; may be null).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

  static void prepare(std::string const& analysis, ReaderScript script) {
    std::lock_guard<std::mutex> lock(mutex());
    scripts()[analysis] = std::move(script);
  }

private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, ReaderScript>& scripts() {
    static std::map<std::string, ReaderScript> s;
    return s;
  }
};

}  // namespace qarn::mavo_calibration::test
