#pragma once

#include <string>

namespace qarn::algorithm {

/// The instrument kinds that the deconvolution treats differently.
enum class InstrumentType : int { FTMS = 0, oTOF = 1, aTOF = 2, IonTrap = 3, Unknown = 4 };

/// "FTMS", "oTOF", "aTOF", "IonTrap", or "Unknown" for every other value.
std::string toString(InstrumentType type);

}  // namespace qarn::algorithm
