/*
 * Provides the record tags and the checks of head, version and element count that the record
 * readers share. Each tag is a function-local static, built on the first call and returned by
 * reference, so it does not depend on the initialization order of other globals. The readHead
 * overload with a list rejects other versions at once; the one without it serves callers that log
 * the version first or accept a range.
 */
#include "record_reading.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>

#include <qarn/binaryio/container_count.hpp>
#include <qarn/binaryio/tagged_magic.hpp>
#include <qarn/binaryio/wrapped_type.hpp>
#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io::ami_reader::records {

// The tag text is what stored records are matched against, so it belongs to the file format and
// must stay the same even if a class is renamed.
MagicNumber const& calibrationStatiTag() {
  static MagicNumber const tag("CCalibrationStati");
  return tag;
}
MagicNumber const& calibrationStatusTag() {
  static MagicNumber const tag("CCalibrationStatus");
  return tag;
}
MagicNumber const& calibrationDataTag() {
  static MagicNumber const tag("CalibrationData");
  return tag;
}
MagicNumber const& qualityCheckTag() {
  static MagicNumber const tag("CalibrationQualityCheck");
  return tag;
}
MagicNumber const& dateTimeTZITag() {
  static MagicNumber const tag("CDateTimeTZI");
  return tag;
}
MagicNumber const& dateTimeTag() {
  static MagicNumber const tag("CDateTime");
  return tag;
}
// Expected twice within one 0.3 entry: first by CReferenceCalibrator::ExtractFromBlob, then by
// DeserializeReferenceCalibrator for the nested record.
MagicNumber const& referenceCalibratorTag() {
  static MagicNumber const tag("ReferenceCalibrator");
  return tag;
}
MagicNumber const& lockMassParamsTag() {
  static MagicNumber const tag("CDAMethodMSLockMassRecalibrationParams");
  return tag;
}
MagicNumber const& referenceMassListTag() {
  static MagicNumber const tag("CReferenceMassList");
  return tag;
}

MagicNumber const& referenceCalibratorsTag() {
  static MagicNumber const tag("CReferenceCalibrators");
  return tag;
}
MagicNumber const& organizerTag() {
  static MagicNumber const tag("CDataFileCalibrationOrganizer");
  return tag;
}
MagicNumber const& lockMassManagerTag() {
  static MagicNumber const tag("CLockMassCalibrationMgr");
  return tag;
}
MagicNumber const& lockMassEntryTag() {
  static MagicNumber const tag("CLockMassCalibrationMgr::CCalibrationData");
  return tag;
}
MagicNumber const& singleCalibratorManagerTag() {
  static MagicNumber const tag("CSingleCalibratorManager");
  return tag;
}
MagicNumber const& multiCalibratorManagerTag() {
  static MagicNumber const tag("CMultiCalibratorManager");
  return tag;
}

// Leaves the stream at the first element. The check comes before the return, so a caller can size
// its storage and loop by the result; with at least 12 bytes per element, a count of 1000 needs
// 12000 bytes still to come.
std::uint64_t readArrayCount(binaryio::IBinaryBase& in, std::uint64_t minBytesPerElement, std::uint64_t maxElements,
                             char const* what) {
  in >> binaryio::expect(binaryio::magic::arrayID());
  std::uint64_t const count = binaryio::details::readCount(in);
  binaryio::details::checkCount(in, count, minBytesPerElement, maxElements, what);
  return count;
}

VersionNumber readHead(binaryio::IBinaryBase& in, MagicNumber const& tag) {
  in >> binaryio::expect(tag);
  VersionNumber version;
  in >> version;
  return version;
}

// Both numbers must match exactly: if 1.0 and 1.2 are accepted, 1.1 still throws. An empty list
// rejects every version.
void checkVersion(VersionNumber const& version, std::initializer_list<Accepted> accepted) {
  for (Accepted const& a : accepted) {
    if (is(version, a.first, a.second)) return;
  }
  QARN_THROW(UnsupportedVersionError(version));
}

VersionNumber readHead(binaryio::IBinaryBase& in, MagicNumber const& tag, std::initializer_list<Accepted> accepted) {
  VersionNumber const version = readHead(in, tag);
  checkVersion(version, accepted);
  return version;
}

// Declared [[noreturn]] in the header, which lets value-returning callers such as the std::istream
// operator end with this call.
void throwUntestedCodePath() { QARN_THROW(std::runtime_error("Untested code path.")); }

}  // namespace qarn::io::ami_reader::records
