#pragma once

namespace qarn::algorithm::cluster_deisotoping {

/// Selects the LC-MS variant of a templated deisotoping structure: clusters over retention time
/// and m/z, no mobility.
struct Cluster3D {};

/// Selects the trapped-ion-mobility variant: clusters over retention time, m/z and mobility.
struct Cluster4D {};

}  // namespace qarn::algorithm::cluster_deisotoping
