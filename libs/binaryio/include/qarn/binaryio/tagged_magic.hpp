#pragma once

#include <qarn/binaryio/magic_number.hpp>

namespace qarn::binaryio::magic {

/// Magic of a tagged sequence: 0xBFA00001, registered as "CArray".
const MagicNumber& arrayID();
/// Magic of a current-form string: the hash of "CString-ASCII", registered under that name.
const MagicNumber& stringID();

namespace legacy {
/// Magic of a legacy-form string: the hash of "std_string_ascii", not registered.
const MagicNumber& stringID();
}  // namespace legacy

}  // namespace qarn::binaryio::magic
