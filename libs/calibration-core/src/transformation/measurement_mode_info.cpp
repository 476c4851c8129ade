/*
 * Holds four one-byte codes that describe how a measurement was taken, compares them and prints
 * them. The value 255 marks a field as unknown, and both the validity test and the text rely on
 * it. The name tables are indexed directly by the codes.
 */
#include "transformation/measurement_mode_info.hpp"

#include <sstream>

namespace qarn::calibration::Transformation {

namespace {

constexpr std::uint8_t kUnknown = 255;

/// The text of a coded field: its known name, "?" for unknown, "? (v)" for any other value.
std::string fieldText(std::uint8_t value, char const* const* names, unsigned nameCount) {
  if (value == kUnknown) return "?";
  // The null test covers gaps in a table: acquisition mode 0 has no name and prints as "? (0)".
  if (value < nameCount && names[value] != nullptr) return names[value];
  return "? (" + std::to_string(static_cast<unsigned>(value)) + ")";
}

char const* const kPolarities[] = {"+", "-"};
char const* const kAcquisitionModes[] = {nullptr, "TOF linear", "TOF reflector"};
// A table's position is the code, so entries must not be reordered, and the counts passed in
// ToString must not exceed the table lengths.
char const* const kScanModes[] = {"MS", "MS-HiRes", "MSMS", "MSMS-HiRes"};

}  // namespace

// All four parameters share one type, so swapped arguments compile without complaint; acquisition
// mode comes before polarity.
MeasurementModeInfo::MeasurementModeInfo(std::uint8_t acquisitionMode, std::uint8_t polarity, std::uint8_t scanMode,
                                         std::uint8_t msmsLevel)
    : polarity_(polarity), acquisitionMode_(acquisitionMode), scanMode_(scanMode), msmsLevel_(msmsLevel) {}

std::unique_ptr<ICloneable> MeasurementModeInfo::Clone() const { return std::make_unique<MeasurementModeInfo>(*this); }

// Valid means that no field is 255. A code without a name, such as polarity 7, still counts as
// valid.
bool MeasurementModeInfo::GetIsValid() const {
  return GetPolarity() != kUnknown && GetAcquisitionMode() != kUnknown && GetScanMode() != kUnknown &&
         GetMSMSLevel() != kUnknown;
}

bool MeasurementModeInfo::Equals(IMeasurementModeInfo const& other) const {
  return GetPolarity() == other.GetPolarity() && GetAcquisitionMode() == other.GetAcquisitionMode() &&
         GetScanMode() == other.GetScanMode() && GetMSMSLevel() == other.GetMSMSLevel();
}

std::string MeasurementModeInfo::ToString() const {
  std::ostringstream os;
  os << "\tMeasurementModeInfo[ Polarity = " << fieldText(GetPolarity(), kPolarities, 2)
     << ", AcquisitionMode = " << fieldText(GetAcquisitionMode(), kAcquisitionModes, 3)
     << ", ScanMode = " << fieldText(GetScanMode(), kScanModes, 4)
     << ", MSMSLevel = " << static_cast<unsigned>(GetMSMSLevel()) << "] \n";
  return os.str();
}

}  // namespace qarn::calibration::Transformation
