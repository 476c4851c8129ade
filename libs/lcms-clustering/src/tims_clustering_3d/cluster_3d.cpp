/*
 * Formats one cluster as a single line of text for log messages, giving the interval of one
 * standard deviation around the mean in each dimension.
 */
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>

#include <iomanip>
#include <sstream>
#include <string>

namespace qarn::algorithm::timsclustering {

std::string Cluster3D::getDescription() const {
  std::ostringstream os;
  // A precision setting holds until the next one, so rt prints with one decimal, mob and mz with
  // two, and sumgy with none.
  os << std::fixed << "id: " << id << ", mean: (" << std::setprecision(1) << rt << ", " << std::setprecision(2)
     << mob << ", " << mz << ")" << std::setprecision(1) << ", rt: ["
     << static_cast<float>(static_cast<double>(rt) - sdRt) << ", "
     << static_cast<float>(static_cast<double>(rt) + sdRt) << "]" << std::setprecision(2) << ", mob: ["
     << static_cast<float>(static_cast<double>(mob) - sdMob) << ", "
     << static_cast<float>(static_cast<double>(mob) + sdMob) << "]"
     << ", mz: [" << mz - sdMz << ", " << mz + sdMz << "]" << std::setprecision(0) << ", sumgy: " << sumgy;
  return os.str();
}

}  // namespace qarn::algorithm::timsclustering
