#include <cluster-deisotoping/input/input_data.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

namespace qarn::algorithm::cluster_deisotoping {

// The raster clusters of ion-mobility input are built by the rasterisation, which this library
// does not provide yet: until it does, the raster form is refused instead of giving no clusters.
template <class C>
void InputData<C>::buildRasterClusters(input_table const*, input_table*, ClusterProcessingParams const&,
                                       qarn::mavo::IAlgorithmCallback const*, qarn::logging::Logger&)
  requires std::is_same_v<C, Cluster4D>
{
  throwLogic("in InputData<Cluster4D>: raster clusters are not available; set timsRasterClusters to false");
}

template void InputData<Cluster4D>::buildRasterClusters(input_table const*, input_table*,
                                                        ClusterProcessingParams const&,
                                                        qarn::mavo::IAlgorithmCallback const*, qarn::logging::Logger&);

}  // namespace qarn::algorithm::cluster_deisotoping
