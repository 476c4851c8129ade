/*
 * Carries a correction polynomial with its mass range, two further constants and a use flag. The
 * constructor does not compare the range limits, while SetHPCUse and CheckCalibData do.
 */
#include <calibration-core/calibration/hpc_data.hpp>

namespace qarn::calibration {

HPCData::HPCData(std::vector<double> const& coefficients, double c2In, double c0In, double minMassIn, double maxMassIn,
                 bool use)
    : vCoeff(coefficients), c2(c2In), c0(c0In), minMass(minMassIn), maxMass(maxMassIn) {
  // Guards the subtraction, which would wrap for an empty vector; seven coefficients give order 6.
  if (!vCoeff.empty()) {
    Order = static_cast<std::uint32_t>(vCoeff.size() - 1);
    bUse = use;
  }
}

std::unique_ptr<HPCData> HPCData::Copy() const { return std::make_unique<HPCData>(*this); }

// Equal limits are accepted; a refused request switches the flag off.
void HPCData::SetHPCUse(bool use) { bUse = use && !(minMass > maxMass) && !vCoeff.empty(); }

bool HPCData::CheckCalibData() const {
  // Data not in use is valid whatever its range or coefficients.
  if (!bUse) return true;
  if (minMass > maxMass) return false;
  return !vCoeff.empty();
}

void HPCData::Get_Data(std::uint32_t& order, std::vector<double>& coefficients, double& c2Out, double& c0Out,
                       double& minMassOut, double& maxMassOut, bool& use) const {
  order = Order;
  coefficients = vCoeff;
  c2Out = c2;
  c0Out = c0;
  minMassOut = minMass;
  maxMassOut = maxMass;
  use = bUse;
}

bool HPCData::operator==(HPCData const& other) const {
  return Order == other.Order && vCoeff == other.vCoeff && c2 == other.c2 && c0 == other.c0 && minMass == other.minMass &&
         maxMass == other.maxMass && bUse == other.bUse;
}

}  // namespace qarn::calibration
