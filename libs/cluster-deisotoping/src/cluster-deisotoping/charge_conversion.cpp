/*
 * Converts between m/z and mass for a signed charge, each function inverting the other; charge 0
 * passes the value through.
 */
#include <cluster-deisotoping/charge_conversion.hpp>

#include <cmath>

namespace qarn::algorithm::cluster_deisotoping {

double massOfMz(double mz, std::int32_t charge) {
  if (charge == 0) return mz;
  double const z = static_cast<double>(charge);
  // The sign decides the electron term: charge 2 adds two electron masses to 2 * mz, charge -2
  // subtracts them.
  return std::fabs(z) * mz + z * electronMass;
}

double mzOfMass(double mass, std::int32_t charge) {
  if (charge == 0) return mass;
  double const z = static_cast<double>(charge);
  return (mass - z * electronMass) / std::fabs(z);
}

}  // namespace qarn::algorithm::cluster_deisotoping
