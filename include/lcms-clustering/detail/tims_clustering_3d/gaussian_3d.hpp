#pragma once

namespace qarn::algorithm::timsclustering {

/// An axis-parallel Gaussian over retention time, mobility and m/z: its mean, its standard
/// deviations and their inverse variances, as clusters and aggregates carry them.
struct Gaussian3D {
  float rt = 0;
  float mob = 0;
  double mz = 0;
  float sdRt = 0;
  float sdMob = 0;
  float sdMz = 0;
  float invVarRt = 0;
  float invVarMob = 0;
  float invVarMz = 0;
};

}  // namespace qarn::algorithm::timsclustering
