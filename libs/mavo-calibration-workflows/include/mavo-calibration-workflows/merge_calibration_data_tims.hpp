#pragma once

#include <mavo-calibration-workflows/transformation_map.hpp>

#include <mavo-tims-readers/scan_meta_data.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::tims {

/// Node body that gives every frame record of the calibrant reader the recalibrated m/z
/// transformation of its retention time and collects the records by frame id.
///
/// A record is matched only by exact equality of its retention time (single precision widened to
/// double) with a key of the transformation map; a record without an equal key (also one whose
/// time is not a number) is logged at WARN "No mass trafo at rt = <time>" and left out. Of two
/// records with the same frame id the first stays. All other fields of a record, its mobility
/// transformation among them, are kept. No parameters, no events, no state.
class MergeCalibrationDataTims {
public:
  using ScanMetaDataList = std::vector<qarn::io::mavo::ScanMetaData>;
  using input_typelist = boost::mpl::vector<TransformationMap, ScanMetaDataList>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::CalibrationMetaDataList>;

  MergeCalibrationDataTims();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(TransformationMap const& transformations, ScanMetaDataList const& frames,
               qarn::io::mavo::CalibrationMetaDataList& merged) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::mavo_calibration::tims
