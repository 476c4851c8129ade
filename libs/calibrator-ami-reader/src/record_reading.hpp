#pragma once

// Shared by the record readers: the record tags (built once, on first use, from the type names)
// and the reading of a record's head.

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/magic_number.hpp>
#include <qarn/binaryio/version_number.hpp>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qarn::io::ami_reader::records {

using binaryio::MagicNumber;
using binaryio::VersionNumber;

MagicNumber const& calibrationStatiTag();
MagicNumber const& calibrationStatusTag();
MagicNumber const& calibrationDataTag();
MagicNumber const& qualityCheckTag();
MagicNumber const& dateTimeTZITag();
MagicNumber const& dateTimeTag();
MagicNumber const& referenceCalibratorTag();
MagicNumber const& lockMassParamsTag();
MagicNumber const& referenceMassListTag();
MagicNumber const& referenceCalibratorsTag();
MagicNumber const& organizerTag();
MagicNumber const& lockMassManagerTag();
MagicNumber const& lockMassEntryTag();
MagicNumber const& singleCalibratorManagerTag();
MagicNumber const& multiCalibratorManagerTag();

/// A version major.minor.
using Accepted = std::pair<unsigned, unsigned>;

/// Reads the tag (which must be `tag`: otherwise the stream's magic-number failure) and the
/// version; a version not among `accepted` throws UnsupportedVersionError for it.
VersionNumber readHead(binaryio::IBinaryBase& in, MagicNumber const& tag, std::initializer_list<Accepted> accepted);

/// Throws UnsupportedVersionError for `version` unless it is among `accepted`.
void checkVersion(VersionNumber const& version, std::initializer_list<Accepted> accepted);

/// Reads the tag and the version without checking the version.
VersionNumber readHead(binaryio::IBinaryBase& in, MagicNumber const& tag);

/// Whether `v` is major.minor.
inline bool is(VersionNumber const& v, unsigned major, unsigned minor) {
  return v.getMajorNumber() == major && v.getMinorNumber() == minor;
}
/// Reads the head of a "CArray" sequence and its element count, checked against the bytes left
/// for elements of at least `minBytesPerElement` bytes (as the sequences of binaryio are), so that
/// nothing is allocated for elements that cannot be there. `what` names the sequence in the error.
std::uint64_t readArrayCount(binaryio::IBinaryBase& in, std::uint64_t minBytesPerElement, std::uint64_t maxElements,
                             char const* what);

/// Whether `v` is at least major.minor.
inline bool atLeast(VersionNumber const& v, unsigned major, unsigned minor) {
  return !(v < VersionNumber(static_cast<VersionNumber::uint_type>(major), static_cast<VersionNumber::uint_type>(minor)));
}

/// Throws std::runtime_error "Untested code path." through the project's throw routine.
[[noreturn]] void throwUntestedCodePath();

}  // namespace qarn::io::ami_reader::records
