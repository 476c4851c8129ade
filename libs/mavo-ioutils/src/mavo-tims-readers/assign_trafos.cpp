#include <mavo-tims-readers/assign_trafos.hpp>

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <boost/pointer_cast.hpp>

#include <memory>

namespace qarn::io::mavo {

void assignTrafos(CalibrationMetaDataList const& metaDataList, ScanMetaData& meta,
                  qarn::io::tims::SequentialFrameReaderTDF const& reader) {
  if (auto const entry = metaDataList.find(meta.scanId); entry != metaDataList.end()) {
    if (entry->second.mzTrafo) meta.mzTrafo = entry->second.mzTrafo;
    if (entry->second.mobTrafo) meta.mobTrafo = entry->second.mobTrafo;
  }
  // The record's fields are of the mutable interfaces (the calibration workflows fill them);
  // the reader's transformators are only ever read through them.
  if (!meta.mzTrafo) meta.mzTrafo = boost::const_pointer_cast<qarn::calibration::ICalibrationTransformator>(reader.getTransformator(false));
  if (!meta.mobTrafo) {
    meta.mobTrafo = std::const_pointer_cast<qarn::calibration::tims::ITransformator>(reader.getMobilityTransformator());
  }
}

}  // namespace qarn::io::mavo
