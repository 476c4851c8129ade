#include <lcms-clustering/detail/elution_valley_split.hpp>

#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

bool cutAtElutionValleys(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s,
                         ElutionValleyCut& cut, std::vector<std::vector<TimsCluster::TimsPeak>>& parts) {
  auto const find = [&](std::vector<TimsCluster::TimsPeak> const& part) -> std::optional<std::uint32_t> {
    std::uint32_t const at = cut.find(part, s);
    if (at == 0) return std::nullopt;
    return at;
  };
  auto const later = [](TimsCluster::TimsPeak const& p, std::uint32_t at) { return p.indexRt >= at; };
  return cutRepeatedly(peaks, find, later, parts);
}

bool splitAtElutionValleys(TimsCluster& c, std::vector<TimsCluster>& pieces, ElutionValleySplit const& s,
                           ElutionValleyCut& cut) {
  std::vector<std::vector<TimsCluster::TimsPeak>> parts;
  if (!cutAtElutionValleys(c.peaks, s, cut, parts)) return false;
  for (auto& part : parts) pieces.push_back(pieceOf(c, std::move(part)));
  std::vector<TimsCluster::TimsPeak>().swap(c.peaks);
  return true;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
