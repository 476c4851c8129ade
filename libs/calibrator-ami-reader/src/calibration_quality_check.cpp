/*
 * Reads a quality check record: a calibrator whose encoding depends on the version, then quality
 * lists and a value laid out alike in both versions.
 */
#include <calibrator-ami-reader/calibration_quality_check.hpp>

#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>

namespace qarn::io::ami_reader {

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CalibrationQualityCheck& check) {
  auto const version = records::readHead(in, records::qualityCheckTag(), {{0, 1}, {0, 2}});
  // The calibrator comes first, so its bytes must be consumed in the right form for the lists
  // behind it to line up.
  if (records::is(version, 0, 1)) {
    ExtractFromStream(in, check.calibrator);
  } else {
    ReadBinaryCalibrator(in, check.calibrator, "CalibrationQualityCheck");
  }
  in >> check.qualityList1 >> check.qualityList2 >> check.qualityValue1;
  in >> check.qualityList3 >> check.qualityList4 >> check.qualityList5 >> check.qualityList6;
  return in;
}

}  // namespace qarn::io::ami_reader
