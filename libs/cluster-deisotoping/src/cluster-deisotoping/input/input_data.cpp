/*
 * Turns a table of input peak lists into clusters, ranks them by apex intensity and answers box
 * and point queries about them. A constructor creates the clusters, gathers bare pointers to them
 * in `clusters` and then calls init() for the ranking. The position of a cluster in `clusters` is
 * the id that the ranking, the spatial indexes and the query results share, so the order must stay
 * fixed once these exist. Queries go to m_index and find nothing until buildBoxTree() or, for
 * getWithin(), buildPointTree() has run. The LC-MS and ion-mobility variants share the code and
 * part at compile time.
 */
#include <cluster-deisotoping/input/input_data.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/input/box_tree_ahead.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <math-base/hash_combine.hpp>
#include <boost/make_shared.hpp>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

template <class C>
constexpr bool kIsTims = std::is_same_v<C, Cluster4D>;

/// The converted peak list from the input's columns (moved or copied by the caller).
LcmsPeakList fromColumns(LcmsInputPeakList::column_type<tags::MZ> mz, LcmsInputPeakList::column_type<tags::RT> rt,
                         LcmsInputPeakList::column_type<tags::Intensity> intensity) {
  // The arguments change places here: the callers pass m/z first, the peak list takes retention
  // time first.
  return LcmsPeakList(std::move(rt), std::move(mz), std::move(intensity));
}

StoreTable fromColumns(TimsInputPeakList::column_type<tags::MZ> mz, TimsInputPeakList::column_type<tags::Mobility> mobility,
                       TimsInputPeakList::column_type<tags::RT> rt,
                       TimsInputPeakList::column_type<tags::Intensity> intensity) {
  // The store table takes its columns as retention time, mobility, m/z, intensity, again unlike
  // the parameter order above.
  return StoreTable(std::move(rt), std::move(mobility), std::move(mz), std::move(intensity));
}

/// The converted peak list, taking the input's columns over.
LcmsPeakList takePeaklist(LcmsInputPeakList& peaks) {
  // Leaves the list's columns moved from, so a caller that still needs the values has to pass a
  // copy, as convertPeaklist() does.
  return fromColumns(std::move(peaks.getColumn<tags::MZ>()), std::move(peaks.getColumn<tags::RT>()),
                     std::move(peaks.getColumn<tags::Intensity>()));
}

StoreTable takePeaklist(TimsInputPeakList& peaks) {
  return fromColumns(std::move(peaks.getColumn<tags::MZ>()), std::move(peaks.getColumn<tags::Mobility>()),
                     std::move(peaks.getColumn<tags::RT>()), std::move(peaks.getColumn<tags::Intensity>()));
}

}  // namespace

template <class C>
InputData<C>::InputData(input_table const* inputConst, input_table* inputNonConst, ClusterProcessingParams const& params,
                        qarn::mavo::IAlgorithmCallback const* callback)
  requires std::is_same_v<C, Cluster3D>
{
  // The body is compiled for the LC-MS type alone: an explicit instantiation of the class may
  // instantiate every member, this constructor included, for the ion-mobility type too.
  if constexpr (!kIsTims<C>) {
    converted_table converted = convertClusterTable(inputConst, inputNonConst);
    throwIfCancelled(callback);
    components = boost::make_shared<component_table>();
    // The box index is built beside the clusters and the ranking, one run of clusters behind.
    BoxTreeAhead boxes;
    createStringClusters(converted, m_stringClusters, components, params, callback, &boxes);
    // If this throws, unwinding destroys `boxes`, whose destructor waits for the insertion task
    // still working on its members.
    throwIfCancelled(callback);
    adoptStringClusters();
    // Needs `clusters` filled by the line before, as the ranking stores positions in it. Insertion
    // of the last boxes may still be going on meanwhile.
    init();
    // Waits for the remaining insertions and rethrows a failure of theirs, so the constructor ends
    // with either a complete index or an exception.
    m_aheadBoxTree = boxes.take();
  }
}

template <class C>
InputData<C>::InputData(input_table const* inputConst, input_table* inputNonConst, ClusterProcessingParams const& params,
                        bool keepRawData, qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger)
  requires std::is_same_v<C, Cluster4D>
{
  // Compiled for the ion-mobility type alone, as the LC-MS constructor above.
  if constexpr (kIsTims<C>) {
    components = boost::make_shared<component_table>();
    rasterContainer = std::make_shared<RasterContainer>();
    if (keepRawData) flatClusters = std::make_shared<FlatClusterContainer>();
    // The hash has to be taken before the clusters are created, because the conversion moves the
    // peaks out of a consumable table and leaves it empty. A null table adds nothing to the sum.
    if (logger.isEnabled(qarn::logging::Level::DEBUG)) {
      std::uint64_t sum = 0;
      if (inputConst != nullptr) sum += inputClustersHash(*inputConst);
      if (inputNonConst != nullptr) sum += inputClustersHash(*inputNonConst);
      logger.doLog(qarn::logging::Level::DEBUG, "input clusters hash: " + std::to_string(sum));
    }
    if (params.timsRasterClusters) {
      buildRasterClusters(inputConst, inputNonConst, params, callback, logger);
    } else {
      if (logger.isEnabled(qarn::logging::Level::TRACE))
        logger.doLog(qarn::logging::Level::TRACE, "create cluster strings ...");
      converted_table converted = convertClusterTable(inputConst, inputNonConst);
      createStringClusters(converted, m_stringClusters, flatClusters, components, params, callback);
      adoptStringClusters();
    }
    // Common to both branches: whichever way the clusters were made, they must all be in
    // `clusters` before they are ranked.
    init();
  }
}

template <class C>
InputData<C>::~InputData() {
  // The string clusters go with m_stringClusters; raster clusters belong to their container.
  clusters.clear();
}

template <class C>
void InputData<C>::adoptStringClusters() {
  // Appends behind whatever `clusters` already holds. The pointers are borrowed, so
  // m_stringClusters has to keep its elements for as long as `clusters` is used.
  clusters.reserve(clusters.size() + m_stringClusters.size());
  for (auto const& cluster : m_stringClusters) clusters.push_back(cluster.get());
}

template <class C>
std::size_t InputData<C>::size() const {
  return clusters.size();
}

template <class C>
bool InputData<C>::hasMobility() const {
  return kIsTims<C>;
}

template <class C>
typename InputData<C>::converted_table InputData<C>::convertClusterTable(input_table const* inputConst,
                                                                        input_table* inputNonConst) {
  // At most one table may be given. The const one is copied, the other is consumed, and with
  // neither the result is an empty table rather than an error.
  if (inputConst != nullptr && inputNonConst != nullptr) throwLogic("inputConst as well as inputNonConst valid");
  if (inputConst != nullptr) return convertClusterTable(*inputConst);
  converted_table out;
  if (inputNonConst == nullptr) return out;
  // The consumable table gives its peaks up: the columns are moved, not copied.
  auto& lists = inputNonConst->template getColumn<tags::Peaklist>();
  out.reserve(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    converted_peaklist peaks = takePeaklist(lists[i]);
    // Drops what the move left of this list at once, instead of keeping it until the whole table
    // is reset after the loop.
    lists[i] = input_peaklist();
    out.push_back(typename converted_table::row_type(static_cast<std::uint64_t>(i), std::move(peaks)));
  }
  *inputNonConst = input_table();
  return out;
}

template <class C>
typename InputData<C>::converted_table InputData<C>::convertClusterTable(input_table const& table) {
  converted_table out;
  auto const& lists = table.template getColumn<tags::Peaklist>();
  out.reserve(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i)
    out.push_back(typename converted_table::row_type(static_cast<std::uint64_t>(i), convertPeaklist(lists[i])));
  return out;
}

template <class C>
typename InputData<C>::converted_peaklist InputData<C>::convertPeaklist(input_peaklist const& peaks) {
  // takePeaklist() moves the columns out of its argument, so it is given a copy and the const
  // input keeps its peaks.
  input_peaklist copy = peaks;
  return takePeaklist(copy);
}

// Appends one component row per cluster; does nothing for LC-MS or without a component table. Row
// ids count from 0 for this call whatever the table held before: with 10 rows present and 3
// clusters, rows 10 to 12 are written with ids 0 to 2.
template <class C>
void InputData<C>::createComponents4d() {
  if constexpr (kIsTims<C>) {
    if (!components) return;
    // Each row from its cluster's queries alone: the rows are filled in place on the task pool.
    auto& rows = components->rows();
    std::size_t const first = rows.size();
    // Resized before the loop starts, so that each task assigns to its own existing rows and no
    // reallocation moves them meanwhile.
    rows.resize(first + clusters.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, clusters.size(), 1024),
                      [&](tbb::blocked_range<std::size_t> const& range) {
                        for (std::size_t i = range.begin(); i < range.end(); ++i) {
                          PeakCluster const& cluster = *clusters[i];
                          Point2D const apex = cluster.getApex2D();
                          rows[first + i] = typename component_table::row_type(
                              static_cast<std::uint64_t>(i), cluster.getMzCentroid(), apex.rt,
                              apex.mobility.value_or(0.0f), cluster.getApexIntensity(), cluster.getIntervalMz(true),
                              cluster.getIntervalRt(true), cluster.getIntervalMob(true));
                        }
                      });
  }
}

template <class C>
Box3D InputData<C>::getWindow(PrecursorInfo const& precursor, float mobilityTolerance) const {
  Box3D window;
  auto const rt = static_cast<float>(precursor.rt);
  window.rt = {rt, rt};
  window.mz = {precursor.isolationWindowLower, precursor.isolationWindowUpper};
  if constexpr (kIsTims<C>) {
    if (precursor.quelfInfo) {
      window.mobility = ClosedInterval<float>{static_cast<float>(precursor.quelfInfo->mobilityWindowLower) - mobilityTolerance,
                                              static_cast<float>(precursor.quelfInfo->mobilityWindowUpper) + mobilityTolerance};
    }
  }
  return window;
}

template <class C>
void InputData<C>::buildBoxTree(qarn::mavo::IAlgorithmCallback const* callback) {
  // The index built beside the clusters serves once, while it still holds every cluster; a
  // cancelled build drops the index as ever.
  std::optional<typename index_type::box_tree_type> ahead = std::exchange(m_aheadBoxTree, std::nullopt);
  bool const cancelled = callback != nullptr && callback->cancellationRequested();
  // The number of entries decides: 1000 boxes for 1000 clusters are adopted, 1000 boxes for 998
  // clusters are discarded and the index is built anew. The exchange above has emptied the member,
  // so a second call also builds anew.
  if (ahead && ahead->size() == clusters.size() && !cancelled) {
    m_index.adoptBoxTree(std::move(*ahead));
    return;
  }
  // Also reached on cancellation: the build checks the callback before each insertion and drops
  // the tree. If the index has a build of its own under way, it keeps that result when the boxes
  // match these clusters.
  m_index.buildBoxTree(clusters, callback);
}

template <class C>
void InputData<C>::buildPointTree(qarn::mavo::IAlgorithmCallback const* callback) {
  m_index.buildPointTree(clusters, callback);
}

// Tests bounding boxes by closed intersection, so a cluster that merely touches the box counts,
// and a box of zero width can still hit. The ids are not sorted here.
template <class C>
std::vector<std::uint64_t> InputData<C>::getIntersecting(Box3D const& box) const {
  return m_index.getIntersecting(box);
}

// Tests apex points, strictly inside on every axis. A box of zero width, such as the retention
// time of getWindow() gives, therefore matches nothing.
template <class C>
std::vector<std::uint64_t> InputData<C>::getWithin(Box3D const& box) const {
  return m_index.getWithin(box);
}

// Finds the clusters present at one point, each with its own position there. The box gets a small
// extent in retention time around the point and the full `mz` interval.
template <class C>
std::vector<std::pair<std::uint64_t, Point2D2>> InputData<C>::getIntersecting(Point2D const& point,
                                                                            float mobilityTolerance,
                                                                            ClosedInterval<double> const& mz) const {
  Box3D box;
  box.rt = {point.rt - 0.00001f, point.rt + 0.00001f};
  box.mz = mz;
  if constexpr (kIsTims<C>) {
    // Checked before the optional is dereferenced below; a point without mobility is an error
    // here, not a search over every mobility.
    if (!point.mobility) throwLogic("in InputData<Cluster4D>::getIntersecting: mobility not set");
    box.mobility = ClosedInterval<float>{*point.mobility - mobilityTolerance, *point.mobility + mobilityTolerance};
  }
  return getIntersecting(box, point, mobilityTolerance, mz);
}

template <class C>
std::vector<std::pair<std::uint64_t, Point2D2>> InputData<C>::getIntersecting(Box3D const& searchBox,
                                                                            Point2D const& point,
                                                                            float mobilityTolerance,
                                                                            ClosedInterval<double> const& mz) const {
  // The box only selects candidates; each is then asked for its point and kept if that point's m/z
  // lies in `mz`. With `mz` 500.3 to 500.5, a cluster spanning 500.0 to 500.4 is a candidate but
  // is dropped if it sits at 500.2 at this point. For ion mobility the search box must carry a
  // mobility, as the index converts it before looking anything up.
  return m_index.getIntersecting(searchBox, clusters, point, mobilityTolerance, mz);
}

std::uint64_t inputClustersHash(TimsInputClusterTable const& table) {
  std::uint64_t h = 0;
  for (TimsInputPeakList const& peaks : table.getColumn<tags::Peaklist>()) {
    // The size goes in ahead of the values, so lists of 2 and 1 peaks feed a different sequence
    // than lists of 1 and 2 peaks with the same values. A table without lists hashes to 0.
    math::hashCombine(h, static_cast<std::uint64_t>(peaks.size()));
    auto const& rt = peaks.getColumn<tags::RT>();
    auto const& mobility = peaks.getColumn<tags::Mobility>();
    auto const& mz = peaks.getColumn<tags::MZ>();
    auto const& intensity = peaks.getColumn<tags::Intensity>();
    // Bounded by every column, so that a table whose columns were left unequal is read in bounds
    // (its conversion refuses it afterwards).
    std::size_t const n = std::min({peaks.size(), rt.size(), mobility.size(), mz.size(), intensity.size()});
    for (std::size_t i = 0; i < n; ++i) {
      math::hashCombine(h, rt[i]);
      math::hashCombine(h, mobility[i]);
      math::hashCombine(h, mz[i]);
      math::hashCombine(h, intensity[i]);
    }
  }
  return h;
}

// The member templates are defined in this source file, so other sources link against these two
// instantiations.
template class InputData<Cluster3D>;
template class InputData<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
