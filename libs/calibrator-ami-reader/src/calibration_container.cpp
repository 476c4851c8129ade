/*
 * Keeps a list of calibration statuses looked up by polarity alone, where the first match wins.
 * Adding a status replaces the first entry of matching polarity and description category, or
 * appends when there is none. Reading a record does no such merging: its statuses replace the
 * whole list as they stand, duplicates included.
 */
#include <calibrator-ami-reader/calibration_container.hpp>

#include <calibrator-ami-reader/status_helpers.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/sequence_io.hpp>

namespace qarn::io::ami_reader {

bool CCalibrationContainer::GetCalibrationStatus(EPolarity polarity, CMSMSInfo::EMSMSType, CCalibrationStatus& status) const {
  for (CCalibrationStatus const& s : stati_) {
    if (ComparePolarity(s.polarity, polarity)) {
      status = s;
      return true;
    }
  }
  return false;
}

bool CCalibrationContainer::AddCalibrationStatus(CCalibrationStatus const& status) {
  for (CCalibrationStatus& s : stati_) {
    if (ComparePolarity(s.polarity, status.polarity) && CompareDescriptionID(s.descriptionId, status.descriptionId)) {
      s = status;
      return true;
    }
  }
  stati_.push_back(status);
  return true;
}

bool CCalibrationContainer::AddCalibrationStati(std::vector<CCalibrationStatus> const& stati) {
  for (CCalibrationStatus const& s : stati) AddCalibrationStatus(s);
  // Compares lengths only. Two matching statuses added to an empty list merge into one entry, so 1
  // against 2 gives false although both were taken.
  return stati_.size() == stati.size();
}

void CCalibrationContainer::ExtractFromBlob(binaryio::IBinaryBase& in) {
  records::readHead(in, records::calibrationStatiTag(), {{0, 1}});
  // Each status is read into a fresh default status; the list is swapped in at the end.
  std::vector<CCalibrationStatus> read;
  in >> read;
  stati_.swap(read);
}

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationContainer& container) {
  container.ExtractFromBlob(in);
  return in;
}

}  // namespace qarn::io::ami_reader
