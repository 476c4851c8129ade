/*
 * Translates calibration models, matching constraints and processing events to text, and models to
 * their calibrant and coefficient counts, by using the enum value as an array index. The order of
 * each array must therefore follow its enum, and the three model arrays must stay aligned with one
 * another.
 */
#include <lcms-calibration/calibration_characteristics_enums.hpp>

#include <array>
#include <stdexcept>

namespace qarn::algorithm::CalibrationCharacteristicsEnums {

namespace {

// These strings are also what fromString accepts. The size is fixed at 12, so a forgotten entry
// would still compile and leave a null pointer at the end.
constexpr std::array<char const*, 12> kModelNames{
    "Linear Minimal Peaks",     "Linear",
    "Quadratic Minimal Peaks",  "Quadratic",
    "Enhanced Quadratic Minimal Peaks", "Enhanced Quadratic",
    "Enhanced Cubic",           "HPC Polynomial Degree 6",
    "HPC Polynomial Degree 7",  "HPC Polynomial Degree 8",
    "HPC Polynomial Degree 9",  "HPC Polynomial Degree 10"};

// Entries named "Minimal Peaks" need exactly as many calibrants as coefficients, such as 3 and 3
// for the quadratic one. The others need one more, such as 4 and 3, which leaves a residual degree
// of freedom.
constexpr std::array<std::uint64_t, 12> kMinimalCalibrants{2, 3, 3, 4, 4, 5, 6, 8, 9, 10, 11, 12};

constexpr std::array<std::uint64_t, 12> kCoefficients{2, 2, 3, 3, 4, 4, 5, 7, 8, 9, 10, 11};

constexpr std::array<char const*, 4> kConstraintNames{
    "BasePeakCalibrantAndNormalMZTolerance", "NoBasePeakCalibrantAndNormalMZTolerance",
    "BasePeakCalibrantAndEnlargedMZTolerance", "NoBasePeakCalibrantAndEnlargedMZTolerance"};

constexpr std::array<char const*, 9> kEventNames{"CalibrantSpectraRTWindowInvalid",
                                                 "NoReferenceMZLists",
                                                 "NotEnoughCalibrants",
                                                 "CalibrationNotPossibleForNumericalReasons",
                                                 "TemperatureCompensationNotPossible",
                                                 "ReferenceMZListsGroupIDMismatch",
                                                 "ReferenceMzToRtMissmatch",
                                                 "ReferenceRtMissMatch",
                                                 "NoReferenceRtLists"};

}  // namespace

std::string CalibrationModel::toString(model value) {
  // The unsigned cast turns a negative value into a large one, so a single comparison rejects both
  // ends. Unknown values give an empty string.
  auto const i = static_cast<std::uint32_t>(value);
  return i < kModelNames.size() ? kModelNames[i] : "";
}

// Inverse of toString. The match is exact, including case and spaces, and unknown text throws.
CalibrationModel::model CalibrationModel::fromString(std::string const& text) {
  for (std::size_t i = 0; i < kModelNames.size(); ++i)
    if (text == kModelNames[i]) return static_cast<model>(i);
  // Thrown directly: the text is fixed and carries no stack trace.
  throw std::runtime_error("CalibrationModel::fromString: " + text +
                           "is not a valid calibration model. Allowed modes are 'Enhanced Quadratic', 'Enhanced Cubic', "
                           "'HPC Polynomial Degree 6',  'HPC Polynomial Degree 7',  'HPC Polynomial Degree 8',  "
                           "'HPC Polynomial Degree 9',  'HPC Polynomial Degree 10'.");
}

// Throws for an unknown model, unlike numberOfCoefficients.
std::uint64_t CalibrationModel::minimalNumberOfCalibrants(model value) {
  auto const i = static_cast<std::uint32_t>(value);
  if (i >= kMinimalCalibrants.size())
    throw std::runtime_error("CalibrationModel::minimalNumberOfCalibrants: unsupported calibration mode requested ");
  return kMinimalCalibrants[i];
}

// Returns 0 for an unknown model; characterizeCalibration takes that as a sign to derive the
// number itself.
std::uint64_t CalibrationModel::numberOfCoefficients(model value) {
  auto const i = static_cast<std::uint32_t>(value);
  return i < kCoefficients.size() ? kCoefficients[i] : 0;
}

std::string PeakMatchingConstraints::toString(constraints value) {
  auto const i = static_cast<std::uint32_t>(value);
  return i < kConstraintNames.size() ? kConstraintNames[i] : "";
}

std::string ProcessingEvents::toString(events value) {
  auto const i = static_cast<std::uint32_t>(value);
  return i < kEventNames.size() ? kEventNames[i] : "";
}

}  // namespace qarn::algorithm::CalibrationCharacteristicsEnums
