#pragma once

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>

#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Node body that turns the calibration result of an analysis into the input of the QUELF MS/MS
/// reader: every precursor in the retention-time window is read (not only those that features
/// will be assigned to), with the calibration state that the calibration handling reports, the
/// same state the MS1 frames are read with and the MS1 result records. It needs nothing of the
/// MS1 features, so the MS/MS spectra are read and deconvoluted while the MS1 stages run. No
/// parameters, no events.
class PrepareMsmsExtraction {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::io::mavo::QuelfReaderConfig>;

  PrepareMsmsExtraction();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// `out` is a copy of `in` whose calibration-state selector is replaced by the calibration
  /// result's (copied when present, cleared when absent, never merged); `config` reads every
  /// precursor.
  void process(qarn::io::mavo::MsInputInfo const& in, qarn::mavo_calibration::CalibrationResult const& calibration,
               qarn::io::mavo::MsInputInfo& out, qarn::io::mavo::QuelfReaderConfig& config) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx::pelta
