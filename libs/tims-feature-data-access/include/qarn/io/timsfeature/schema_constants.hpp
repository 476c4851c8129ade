#pragma once

namespace qarn::io::timsfeature {

/// The identity a ".features" result file names in its table GlobalMetadata. A file whose three
/// values differ in any character is not written to.
inline constexpr char const* SCHEMA_TYPE = "TIMS-FEATURE";
inline constexpr char const* VERSION_MAJOR = "2";
inline constexpr char const* VERSION_MINOR = "0";

}  // namespace qarn::io::timsfeature
