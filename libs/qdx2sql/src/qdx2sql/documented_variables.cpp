/*
 * Defines the constant table that pairs the name of each documented variable with its number.
 */
#include <qdx2sql/variable_type.hpp>

namespace qarn::io::qdx2sql {

// The numbers ascend with gaps (2, then 5; 16, then 20), so a position in the vector does not give
// the number: element 1 holds 5.
const std::vector<DocumentedQdxVariable> documented_variables = {
    {"Digitizer_Summation", 2},
    {"Collision_Energy_Act", 5},
    {"MSMS_PreCursorChargeState", 6},
    {"MSMS_IsolationMass_Act", 7},
    {"Quadrupole_IsolationResolution_Act", 8},
    {"TOF_DeviceTempCurrentValue1", 9},
    {"TOF_DeviceTempCurrentValue2", 10},
    {"TOF_SwitchTempCompensation", 11},
    {"TOF_UseOnlyOneTemperature", 12},
    {"TOF_DeviceTempGradient1", 13},
    {"TOF_DeviceTempGradient2", 14},
    {"TOF_DeviceReferenceTemp1", 15},
    {"TOF_DeviceReferenceTemp2", 16},
    {"Prototype_AutoMSMS_Exclusion_Mass_Count", 20},
    {"Prototype_AutoMSMS_Exclusion_Mass_Bin_Width", 21},
    {"Prototype_AutoMSMS_Exclusion_Mass_List_Blocks", 22},
};

}  // namespace qarn::io::qdx2sql
