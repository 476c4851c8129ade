/*
 * Writes Halvery constants in three forms: a text group, a legacy binary block and a readable
 * description. Both models pass in their own records and, for the text forms, their prefix, so
 * nothing here depends on the degree. The text and the block are put together completely before
 * they are appended, while the description goes into a stream of its own.
 */
#include "transformation/halvery/halvery_model_forms.hpp"

#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include "transformation/model_forms.hpp"

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation::detail {

void appendHalveryData(std::string& text, std::string const& prefix, ICalibrationConstantsFunctional const& functional,
                       ICalibrationConstantsPhysical const& physical) {
  // Both texts are fetched before the first append, so a record that throws here leaves the output
  // text unchanged.
  std::string const functionalText = constantsText(functional, "Functional");
  std::string const physicalText = constantsText(physical, "Physical");
  // Nothing is inserted between the parts, so each constants text has to end in its own blank or
  // numbers would run together. With prefix "P", texts "1 2 0 " and "3 4 " and mode 5, the group
  // is "P 1 2 0 3 4 5 ".
  std::string const group = prefix + ' ' + functionalText + physicalText + std::to_string(functional.GetCalibMode()) + ' ';
  text += group;
  text += group;
  text += ' ';
}

void appendTrapBlock(std::vector<unsigned char>& blob, ICalibrationConstantsFunctional const& functional,
                     ICalibrationConstantsPhysical const& physical) {
  // Both records are checked before the block is started, each with its own message, so a failure
  // cannot leave part of a block in the blob.
  auto const* trapFunctional = dynamic_cast<ICalibrationConstantsFunctionalHalvery const*>(&functional);
  if (trapFunctional == nullptr) {
    QARN_THROW(std::invalid_argument(
        "CCOConversionUtil::MapCCO2QDX: transformer.GetFunctionalConstants() is not an Halvery transformator"));
  }
  auto const* trapPhysical = dynamic_cast<ICalibrationConstantsPhysicalHalvery const*>(&physical);
  if (trapPhysical == nullptr) {
    QARN_THROW(std::invalid_argument(
        "CCOConversionUtil::MapCCO2QDX: transformer.GetPhysicalConstants() is not an Halvery transformator"));
  }
  std::vector<unsigned char> block;
  vxqlegacy::CALIBRATION::CalibBlobWriteAccess fields(block);
  // The list order is the byte layout: five doubles of 8 bytes make 40. The calibration mode is
  // left out, unlike in the text form.
  for (double value : {trapFunctional->GetC0(), trapFunctional->GetC1(), trapFunctional->GetC2(), trapPhysical->GetBeginRawMass(),
                       trapPhysical->GetMeasurementsPerRawMass()}) {
    vxqlegacy::CALIBRATION::WriteLittleEndian(fields, value);
  }
  appendLegacyBlock(blob, block);
}

std::string halveryDescription(char const* name, std::string const& prefix, ICalibrationConstantsFunctional const& functional,
                               ICalibrationConstantsPhysical const& physical, IMeasurementModeInfo const* info,
                               double indexOffset) {
  std::ostringstream os;
  os << name << "[ " << prefix << "\n";
  // A record of another kind is skipped silently here, whereas appendTrapBlock throws for it.
  if (dynamic_cast<ICalibrationConstantsFunctionalHalvery const*>(&functional) != nullptr) os << functional.ToString();
  if (dynamic_cast<ICalibrationConstantsPhysicalHalvery const*>(&physical) != nullptr) os << physical.ToString();
  os << measurementModeText(info);
  // Both brackets close on one line, unlike in the FTMS description, which closes the outer one on
  // a line of its own.
  os << "\tIndex offset[" << indexOffset << "] ] \n";
  return os.str();
}

}  // namespace qarn::calibration::Transformation::detail
