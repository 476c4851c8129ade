#pragma once

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader::records {

/// Reads one date-time record ("CDateTimeTZI" 1.0 around "CDateTime" 1.0, both versions checked
/// as expected versions) and drops its values.
void skipDateTime(binaryio::IBinaryBase& in);

}  // namespace qarn::io::ami_reader::records
