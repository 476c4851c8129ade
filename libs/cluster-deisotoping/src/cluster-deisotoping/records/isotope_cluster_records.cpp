// The records and peak tables made from an isotope cluster and the input data.
#include <cluster-deisotoping/isotope_cluster_base.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <cstdlib>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// The input cluster at `index`; a logic error naming `operation` for an index outside the input
/// or an empty slot.
PeakCluster const& clusterAt(InputDataBase const& input, std::uint64_t index, char const* operation) {
  if (index >= input.clusters.size() || input.clusters[index] == nullptr)
    throwLogic(std::string("in ") + operation + ": no such cluster");
  // The reference points into an object held by the input, so it is usable only as long as the
  // input keeps that cluster.
  return *input.clusters[index];
}

/// The isotope spacing of a charge state, in m/z.
constexpr double kIsotopeSpacing = 1.0025;

}  // namespace

// Builds one plot entry per member, in member order, so positions in the record match positions in
// `members`. An empty list gives a record without clusters, and a member whose id has no cluster
// in the input ends the call with a logic error.
ConnectedClustersToPlot makeConnectedClustersToPlot(std::shared_ptr<InputDataBase const> const& input,
                                                    std::vector<SimpleIsotope> const& members, double rt,
                                                    std::int32_t charge) {
  ConnectedClustersToPlot record;
  record.m_charge = charge;
  record.m_rt = rt;
  record.m_clusters.reserve(members.size());
  for (SimpleIsotope const& member : members) {
    PeakCluster const& c = clusterAt(*input, member.id, "makeConnectedClustersToPlot");
    // The size is read before this member is appended, so it equals the index the member is about
    // to get: 2 if the third member is the seed. With several seeds the last one wins; with none
    // the field keeps its initial value.
    if (member.isSeed) record.m_flaggedIndex = record.m_clusters.size();
    ClosedInterval<float> const rtInterval = c.getIntervalRt(false);
    ClusterToPlot plot;
    plot.m_mzInterval = c.getIntervalMz(false);
    plot.m_rtInterval = ClosedInterval<double>(rtInterval.lower, rtInterval.upper);
    plot.m_mzCentroid = c.getMzCentroid();
    // The intensity is the one stored with the member, while both intervals and the centroid come
    // from the input cluster.
    plot.m_intensity = member.intensity;
    plot.m_clusterId = member.id;
    plot.m_marked = false;
    record.m_clusters.push_back(plot);
  }
  return record;
}

IsotopeClusterToPlot IsotopeClusterBase::makeIsotopeClusterToPlot(std::shared_ptr<InputDataBase const> const& input) {
  IsotopeClusterToPlot record;
  record.m_rtInterval = ClosedInterval<double>(m_rtInterval.lower, m_rtInterval.upper);
  record.m_rt = m_compoundRt;
  record.m_mz = m_monoMz;
  record.m_error = m_error;
  record.m_id = m_id;
  // The connected clusters get the pattern fit's retention time, not the compound's that `m_rt`
  // holds above.
  record.m_connected = makeConnectedClustersToPlot(input, getIsotopes(), m_patternFitRt, m_charge);
  return record;
}

MonoisotopicPeakTable IsotopeClusterBase::getMonoisotopicPeaks(std::shared_ptr<InputDataBase const> const& input) const {
  MonoisotopicPeakTable table;
  // A missing monoisotopic component is a normal case and gives an empty table; a component that
  // is set but not found in the input throws.
  if (!m_monoisotopicComponent) return table;
  PeakCluster const& c = clusterAt(*input, *m_monoisotopicComponent, "getMonoisotopicPeaks");
  auto const rt = c.getChromatogramRtRange();
  auto const intensity = c.getChromatogramIntensRange();
  // The two columns are paired by position, so each time needs its intensity.
  if (rt.size() != intensity.size()) throwLogic("in getMonoisotopicPeaks: chromatogram ranges differ in length");
  table.setColumnVectors(std::vector<float>(rt.begin(), rt.end()), std::vector<float>(intensity.begin(), intensity.end()));
  return table;
}

FineStructurePeakTable IsotopeClusterBase::getFinestructurePeaks(std::shared_ptr<InputDataBase const> const& input,
                                                                 DeisotopingParameters const& params) const {
  FineStructurePeakTable table;
  Point2D point;
  point.rt = m_compoundRt;
  point.mobility = m_mobility;
  // The absolute value keeps the windows moving up in m/z for negative charges too: charge -2
  // gives a step of 0.50125, so the first three centres lie 0, 0.50125 and 1.0025 above
  // `m_monoMz`.
  double const step = kIsotopeSpacing / std::abs(static_cast<double>(m_charge));
  for (std::int32_t i = 0; i < params.maxIsotopes; ++i) {
    double const centre = m_monoMz + i * step;
    ClosedInterval<double> const window(centre - params.fineStructureMassTolerance,
                                        centre + params.fineStructureMassTolerance);
    // Only the m/z window moves from one isotope to the next; the point stays fixed. Rows are
    // therefore grouped by isotope, and repeats are not filtered out.
    for (auto const& [index, peak] : input->getIntersecting(point, params.mobilityTolerance_, window))
      table.push_back(FineStructurePeakTable::row_type(peak.mz, peak.intensity));
  }
  return table;
}

IsotopeClusterForAutoMsms IsotopeClusterBase::makeClusterForAutoMsms(std::shared_ptr<InputDataBase const> const& input) {
  IsotopeClusterForAutoMsms record;
  for (SimpleIsotope const& member : getIsotopes()) {
    PeakCluster const& c = clusterAt(*input, member.id, "makeClusterForSelectAutoMsms");
    // The record gets plain pointers to clusters that the input owns. The cast yields null for a
    // cluster of another type, which keeps one entry per member.
    record.m_clusters.push_back(dynamic_cast<RasterCluster const*>(&c));
  }
  if (!m_mobInterval) throwLogic("in makeClusterForSelectAutoMsms: no mobility interval");
  record.m_mobInterval = *m_mobInterval;
  record.m_id = m_id;
  return record;
}

}  // namespace qarn::algorithm::cluster_deisotoping
