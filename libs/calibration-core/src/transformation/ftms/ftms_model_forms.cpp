/*
 * Turns a pair of FTMS constants records into the legacy binary block and into a readable
 * description. For the block, ftmsBlockValues checks mode and record types and gathers plain
 * values, and appendFTMSBlock then lays them out in a fixed order. Splitting the two steps means
 * that every check is over before a byte is written. The description takes no part in this and
 * skips records of the wrong kind instead of throwing.
 */
#include "transformation/ftms/ftms_model_forms.hpp"

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include "transformation/model_forms.hpp"

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::calibration::Transformation::detail {

FTMSValues ftmsBlockValues(ICalibrationConstantsFunctional const& functional, ICalibrationConstantsPhysical const& physical) {
  // Pointer casts yield null on a mismatch, where a reference cast would throw std::bad_cast, so
  // each failure can carry its own message.
  auto const* ftmsPhysical = dynamic_cast<ICalibrationConstantsPhysicalFTMS const*>(&physical);
  if (ftmsPhysical == nullptr) {
    QARN_THROW(std::invalid_argument(
        "CCOConversionUtil::MapCCO2QDX(FTMSCalibrationBlock& constantsQDX, ICalibrationTransformatorFTMSPtr transformer: not an "
        "FTMS transformator"));
  }
  FTMSValues v;
  v.calibMode = functional.GetCalibMode();
  // Must be tested apart from the range check below: 2 lies within 0 to 6 and would otherwise
  // reach the else branch and be handled as an FTMS1356 mode.
  if (v.calibMode == 2) QARN_THROW(std::runtime_error("MapCCO2QDX: CalibMode 2 not implemented"));
  if (v.calibMode < 0 || v.calibMode > 6) {
    QARN_THROW(std::invalid_argument("MapCCO2QDX: Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " +
                                     std::to_string(v.calibMode)));
  }
  // alpha and tilt are not assigned in this branch and keep the 0 that FTMSValues starts with.
  if (v.calibMode == 0 || v.calibMode == 4) {
    auto const* ftms04 = dynamic_cast<ICalibrationConstantsFunctionalFTMS04 const*>(&functional);
    if (ftms04 == nullptr) {
      QARN_THROW(std::invalid_argument("MapCCO2QDX: calibration mode " + std::to_string(v.calibMode) +
                                       " needs FTMS04 functional constants"));
    }
    v.beta = ftms04->GetBeta();
    v.frequencyHigh = ftms04->GetFrequencyHigh();
    v.rawMode = ftms04->GetFTMSRawMode();
  } else {
    // Modes 1, 3, 5 and 6 are what remains here after the checks above.
    auto const* ftms1356 = dynamic_cast<ICalibrationConstantsFunctionalFTMS1356 const*>(&functional);
    if (ftms1356 == nullptr) {
      QARN_THROW(std::invalid_argument("MapCCO2QDX: calibration mode " + std::to_string(v.calibMode) +
                                       " needs FTMS1356 functional constants"));
    }
    v.alpha = ftms1356->GetAlpha();
    v.beta = ftms1356->GetBeta();
    v.frequencyHigh = ftms1356->GetFrequencyHigh();
    v.tilt = ftms1356->GetTilt() ? 1 : 0;
    v.rawMode = ftms1356->GetFTMSRawMode();
  }
  v.size = ftmsPhysical->GetSize();
  v.frequencyLow = ftmsPhysical->GetFrequencyLow();
  v.frequencyWidth = ftmsPhysical->GetFrequencyWidth();
  return v;
}

void appendFTMSBlock(std::vector<unsigned char>& blob, FTMSValues const& v) {
  using vxqlegacy::CALIBRATION::WriteLittleEndian;
  // The fields are collected in a block of their own, which is passed on as a whole once complete.
  // Its size adds up as 4 + 3 * 8 + 3 * 4 + 2 * 8 = 56 bytes.
  std::vector<unsigned char> block;
  vxqlegacy::CALIBRATION::CalibBlobWriteAccess fields(block);
  // The call order is the byte layout, so moving a line changes the format. The braces pin each
  // integer to 32 bits and refuse a narrowing conversion at compile time.
  WriteLittleEndian(fields, std::int32_t{v.calibMode});
  WriteLittleEndian(fields, v.alpha);
  WriteLittleEndian(fields, v.beta);
  WriteLittleEndian(fields, v.frequencyHigh);
  WriteLittleEndian(fields, std::int32_t{v.tilt});
  WriteLittleEndian(fields, std::int32_t{v.size});
  WriteLittleEndian(fields, std::int32_t{v.rawMode});
  WriteLittleEndian(fields, v.frequencyLow);
  WriteLittleEndian(fields, v.frequencyWidth);
  appendLegacyBlock(blob, block);
}

std::string ftmsDescription(char const* name, std::string const& prefix, bool functionalIsOwnKind,
                            ICalibrationConstantsFunctional const& functional, ICalibrationConstantsPhysical const& physical,
                            IMeasurementModeInfo const* info, double indexOffset) {
  std::ostringstream os;
  os << name << "[ " << prefix << "\n";
  // The caller decides this, as the two models expect different kinds of functional constants; the
  // physical kind is the same for both and is tested here.
  if (functionalIsOwnKind) os << functional.ToString();
  if (dynamic_cast<ICalibrationConstantsPhysicalFTMS const*>(&physical) != nullptr) os << physical.ToString();
  os << measurementModeText(info);
  // Printed with the stream's default 6 significant digits, so 0.123456789 shows as 0.123457. This
  // text is not a source for exact values.
  os << "\tIndex offset[" << indexOffset << "] \n";
  os << "] \n";
  return os.str();
}

}  // namespace qarn::calibration::Transformation::detail
