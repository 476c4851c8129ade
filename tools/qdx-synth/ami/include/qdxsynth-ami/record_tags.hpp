#pragma once

// The record tags of the calibrator file's blob, as the format lists them (each is the name tag of
// its type name, see nameTag; the writer's tests check that they agree).

#include <cstdint>

namespace qdxsynth::ami::tags {

inline constexpr std::uint32_t kArray = 0xBFA00001u;  ///< "CArray", an explicit tag
inline constexpr std::uint32_t kOrganizer = 0xBFA070CDu;                 ///< "CDataFileCalibrationOrganizer"
inline constexpr std::uint32_t kLockMassManager = 0xBFAF6FD7u;           ///< "CLockMassCalibrationMgr"
inline constexpr std::uint32_t kLockMassEntry = 0xBFA41C49u;             ///< "CLockMassCalibrationMgr::CCalibrationData"
inline constexpr std::uint32_t kSingleCalibratorManager = 0xBFA1A1F8u;   ///< "CSingleCalibratorManager"
inline constexpr std::uint32_t kMultiCalibratorManager = 0xBFA5B3F7u;    ///< "CMultiCalibratorManager"
inline constexpr std::uint32_t kCalibrationStati = 0xBFA36CC1u;          ///< "CCalibrationStati"
inline constexpr std::uint32_t kCalibrationStatus = 0xBFA6D0D2u;         ///< "CCalibrationStatus"
inline constexpr std::uint32_t kCalibrationData = 0xBFA9AEAFu;           ///< "CalibrationData"
inline constexpr std::uint32_t kQualityCheck = 0xBFA15487u;              ///< "CalibrationQualityCheck"
inline constexpr std::uint32_t kDateTimeTZI = 0xBFA21EDCu;               ///< "CDateTimeTZI"
inline constexpr std::uint32_t kDateTime = 0xBFAE4569u;                  ///< "CDateTime"
inline constexpr std::uint32_t kReferenceCalibrators = 0xBFA36DF5u;      ///< "CReferenceCalibrators"
inline constexpr std::uint32_t kReferenceCalibrator = 0xBFA1F2D3u;       ///< "ReferenceCalibrator"
inline constexpr std::uint32_t kLockMassParams = 0xBFA25436u;            ///< "CDAMethodMSLockMassRecalibrationParams"
inline constexpr std::uint32_t kReferenceMassList = 0xBFA0E602u;         ///< "CReferenceMassList"

}  // namespace qdxsynth::ami::tags
