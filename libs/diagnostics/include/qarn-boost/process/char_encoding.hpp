#pragma once

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Text encoding of program names, arguments and environment entries. The POSIX body passes bytes
/// through unchanged and ignores this selector.
enum class char_encoding { native, utf8 };

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
