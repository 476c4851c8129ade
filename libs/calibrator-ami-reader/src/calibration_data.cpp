/*
 * Reads one calibration data record in file order and derives deviation and coverage from it.
 * Whatever the version, the same members end up filled: older value lists are narrowed to float32,
 * and factors a version lacks are set to zero.
 */
#include <calibrator-ami-reader/calibration_status.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>

namespace qarn::io::ami_reader {

// The stored deviation counts only when the first output list has entries; -1.0 stands for "none".
double CCalibrationStatus::CalibrationData::GetDeviation() const { return output.outputList1.empty() ? -1.0 : deviation; }

double CCalibrationStatus::CalibrationData::GetCoverage() const {
  if (!output.outputList1.empty()) return -1.0;
  return 100.0 * coverageFactor1 * coverageFactor2 / static_cast<double>(input.inputList1.size());
}

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationStatus::CalibrationData& data) {
  auto const version = records::readHead(in, records::calibrationDataTag(), {{0, 1}, {0, 2}, {0, 3}, {1, 0}});
  in >> data.input.inputList1 >> data.input.inputList2 >> data.input.inputList3;
  in >> data.output.outputList1;
  if (records::atLeast(version, 0, 3)) {
    in >> data.input.inputList4;
  } else {
    // Older versions store these values as float64; they are kept as float32.
    std::vector<double> wide;
    in >> wide;
    data.input.inputList4.assign(wide.begin(), wide.end());
  }
  in >> data.output.outputList2 >> data.deviation;
  if (records::is(version, 1, 0)) {
    in >> data.coverageFactor1 >> data.coverageFactor2;
  } else {
    // Only 1.0 stores the factors. Without the zeros a reused object would keep those of the
    // record read before.
    data.coverageFactor1 = 0.0;
    data.coverageFactor2 = 0.0;
  }
  return in;
}

}  // namespace qarn::io::ami_reader
