/*
 * Maps an instrument type to a fixed name; Unknown and a value that matches no case share the last
 * return.
 */
#include <ms-deconvolution/instrument_type.hpp>

namespace qarn::algorithm {

std::string toString(InstrumentType type) {
  switch (type) {
    case InstrumentType::FTMS: return "FTMS";
    case InstrumentType::oTOF: return "oTOF";
    case InstrumentType::aTOF: return "aTOF";
    case InstrumentType::IonTrap: return "IonTrap";
    case InstrumentType::Unknown: break;
  }
  return "Unknown";
}

}  // namespace qarn::algorithm
