#pragma once

// Whole calibrator files "Calibrator.ami": the header (format version, calibrator count), the
// version-1 body of plain calibrator records, and the version-2 blob with its one organizer
// record holding the reference calibrators, the lock-mass manager with its per-spectrum entries
// and, for older organizer versions, a calibrator-manager record. Every record struct carries
// its version and is written with the fields that version holds, also versions readers refuse.
// Overrides plant damaged counts and lengths.

#include <qdxsynth-ami/lock_mass_records.hpp>
#include <qdxsynth-ami/status_records.hpp>
#include <qdxsynth-ami/tagged_writer.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qdxsynth::ami {

/// The file name readers look for in an acquisition directory.
inline constexpr const char* kCalibratorFileName = "Calibrator.ami";

/// One reference calibrator ("ReferenceCalibrator" 0.1, 0.2 or 0.3): polarity and MS/MS type,
/// then by version a text (0.1), a byte array (0.2) or a reference-transformation record (0.3).
struct ReferenceCalibratorEntry {
  Version version{0, 3};
  std::int32_t polarity = 0;
  std::int32_t msmsType = 0;
  std::string text;                  ///< 0.1
  std::vector<std::uint8_t> bytes;   ///< 0.2
  ReferenceTransformation reference; ///< 0.3
};

/// The reference-calibrators record ("CReferenceCalibrators" 0.1, 0.2 or 0.3): a "CArray" of
/// entries, then (0.2 and 0.3) a calibration-status container.
struct ReferenceCalibrators {
  Version version{0, 3};
  std::vector<ReferenceCalibratorEntry> entries;
  CalibrationStati stati;
  /// Written in place of the number of entries.
  std::optional<std::uint32_t> countOverride;
};

/// A lock-mass calibrator entry ("CLockMassCalibrationMgr::CCalibrationData" 1.0 to 1.3): a
/// uint32 presence value, the calibrator (1.0 text, 1.1 byte array, 1.2 and 1.3 binary form), and
/// below 1.3 a uint32 status presence value with, when non-zero, one status record.
struct LockMassEntry {
  Version version{1, 3};
  std::uint32_t present = 1;
  Calibrator calibrator;
  std::uint32_t statusPresent = 0;
  CalibrationStatus status;
};

/// The lock-mass manager record ("CLockMassCalibrationMgr" 1.0 or 1.1): optional recalibration
/// parameters (a bool, then the record), a "CArray" of entries (entry i for spectrum position i)
/// and, for 1.1, a calibration-status container.
struct LockMassManager {
  Version version{1, 1};
  std::optional<LockMassRecalibrationParams> params;
  std::vector<LockMassEntry> entries;
  CalibrationStati stati;
  /// Written in place of the number of entries.
  std::optional<std::uint32_t> countOverride;
};

/// A calibrator-manager record of older organizers: type 0 "CSingleCalibratorManager" (one byte
/// array, the first of `arrays`), type 1 "CMultiCalibratorManager" (uint32 n, n byte arrays); any
/// other type writes nothing after the type.
struct CalibratorManager {
  std::int32_t type = 0;
  Version version{1, 1};
  std::vector<std::vector<std::uint8_t>> arrays;
};

/// The organizer record ("CDataFileCalibrationOrganizer" 1.0, 1.1 or 1.2).
struct Organizer {
  Version version{1, 2};
  std::optional<ReferenceCalibrators> references;  ///< written behind a bool
  LockMassManager lockMass;
  std::optional<CalibratorManager> manager;        ///< 1.0 and 1.1, written behind a bool
  bool useLockMass = false;                        ///< 1.1 and 1.2
};

/// A version-1 calibrator record: two int32 values, the text length and the text.
struct Version1Record {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::string text;
  /// Written in place of the text length (the text is written as it is).
  std::optional<std::int32_t> lengthOverride;
};

/// A whole file. Version 2 (and any version but 1): the header, the uint32 blob length and the
/// blob (the organizer record); version 1: the header and `records`.
struct CalibratorFile {
  std::int32_t formatVersion = 2;
  /// The header's calibrator count; without a value, the number of `records`.
  std::optional<std::int32_t> calibratorCount;
  Organizer organizer;
  std::vector<Version1Record> records;
  /// Written in place of the blob's true length.
  std::optional<std::uint32_t> blobLengthOverride;
  /// Bytes after the blob (or after the version-1 records).
  std::vector<std::uint8_t> trailing;
};

void write(TaggedWriter& w, const ReferenceCalibratorEntry& e);
void write(TaggedWriter& w, const ReferenceCalibrators& r);
void write(TaggedWriter& w, const LockMassEntry& e);
void write(TaggedWriter& w, const LockMassManager& m);
void write(TaggedWriter& w, const CalibratorManager& m);
void write(TaggedWriter& w, const Organizer& o);

/// The bytes of the organizer record alone (the version-2 blob).
std::vector<std::uint8_t> encodeBlob(const CalibratorFile& file);
/// The bytes of the whole file.
std::vector<std::uint8_t> encodeFile(const CalibratorFile& file);

/// Writes the file at `path` (replaced when it exists); std::runtime_error naming the path when
/// it cannot be written.
void writeCalibratorFile(const std::filesystem::path& path, const CalibratorFile& file);

/// Writes the file as "Calibrator.ami" into the acquisition directory `dDirectory` (which must
/// exist) and returns its path.
std::filesystem::path placeCalibratorFile(const std::filesystem::path& dDirectory, const CalibratorFile& file);

}  // namespace qdxsynth::ami
