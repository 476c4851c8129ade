#pragma once

#include <mavo-calibration-workflows/transformation_map.hpp>

#include <datastructures/lcms_map.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <optional>
#include <set>
#include <string>

namespace qarn::mavo_calibration::lcms {

/// Node body that turns the recalibrated transformations of an LC-MS map into the per-spectrum
/// metadata the calibration state writer stores.
///
/// Every row of the map, in row order, is matched by exact equality of its retention time
/// (single precision widened to double) with a key of the transformation map. A matched row
/// gives an entry under its spectrum id: that id, the row's retention time, the map's
/// transformation (shared, not cloned), no mobility transformation and read index 0; of two rows
/// with the same spectrum id the first stays. A row without an equal key (also one whose time is
/// not a number) is logged at WARN "No mass trafo at rt = <time>" and left out. The mobility
/// characteristics stay empty: an LC-MS map has no mobility axis. No parameters, no events, no
/// state besides the logger.
template <class Table>
class MergeCalibrationDataNonTims {
public:
  using MobilityCharacteristics = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  using input_typelist = boost::mpl::vector<TransformationMap, Table>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::CalibrationMetaDataList, MobilityCharacteristics>;

  MergeCalibrationDataNonTims();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(TransformationMap const& transformations, Table const& map, qarn::io::mavo::CalibrationMetaDataList& merged,
               MobilityCharacteristics& mobility) const;

private:
  mutable qarn::logging::Logger logger_;
};

extern template class MergeCalibrationDataNonTims<qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
