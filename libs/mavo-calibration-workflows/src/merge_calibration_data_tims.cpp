#include <mavo-calibration-workflows/merge_calibration_data_tims.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::mavo_calibration::tims {

MergeCalibrationDataTims::MergeCalibrationDataTims()
    : logger_(qarn::logging::Logger::getLogger("qarn.mavo_calibration.tims.MergeCalibrationData")) {}

void MergeCalibrationDataTims::process(TransformationMap const& transformations, ScanMetaDataList const& frames,
                                       qarn::io::mavo::CalibrationMetaDataList& merged) const {
  merged.clear();
  for (qarn::io::mavo::ScanMetaData const& frame : frames) {
    double const rt = static_cast<double>(frame.rt);
    // The explicit equality also keeps a time that is not a number out: an ordered map would
    // take it as equivalent to its first key.
    auto const match = transformations.find(rt);
    if (match == transformations.end() || match->first != rt) {
      qarn::logging::LoggerStream(logger_, qarn::logging::Level::WARN) << "No mass trafo at rt = " << rt;
      continue;
    }
    auto const [entry, inserted] = merged.emplace(frame.scanId, frame);
    if (inserted) entry->second.mzTrafo = match->second;
  }
}

}  // namespace qarn::mavo_calibration::tims
