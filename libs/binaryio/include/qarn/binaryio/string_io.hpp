#pragma once

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>

#include <string>

namespace qarn::binaryio {

/// Reads a tagged string in its current form (magic "CString-ASCII", length + 1, characters, zero
/// byte) or its legacy form (magic of "std_string_ascii", 32-bit length, characters). The length is
/// checked against the bytes left; `text` changes only on success.
IBinaryBase& operator>>(IBinaryBase& in, std::string& text);

/// Writes a string in the current tagged form.
OBinaryBase& operator<<(OBinaryBase& out, const std::string& text);

/// Writes a string in the legacy tagged form (always a 32-bit length).
void writeLegacyString(OBinaryBase& out, const std::string& text);

}  // namespace qarn::binaryio
