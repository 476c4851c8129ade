#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/lock_mass_diagnostics.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace qarn::algorithm {

namespace lcms_calibration_detail {

/// The lock-mass settings of a body, as read from its parameters.
struct LockMassParameters {
  double mz = 0.0;
  double mzLow = std::numeric_limits<double>::lowest();
  double mzHigh = std::numeric_limits<double>::max();
  std::int32_t minIntensity = 0;
  double pregapMaxAvgRt = 0.0;
  std::int32_t pregapMaxAvgCnt = 0;
  double gapHoldTime = 0.0;
  double gapDecayTime = 0.0;
  double coverageThreshold = 0.0;
};

/// The position of the most intense peak with low <= m/z <= high and minIntensity <= intensity
/// (finite); of equal intensities the first. None: the size of the list.
std::size_t lockPeakIndex(LCMSPeaklist const& peaks, double low, double high, float minIntensity);

/// The lock-mass correction of one run over the LC-MS spectrum table.
class LockMassCalibrationCore {
public:
  LockMassCalibrationCore();

  /// Declares mz, massTolerance, massToleranceUnit, minIntensity, pregapMaxAvgRt, pregapMaxAvgCnt,
  /// gapHoldTime, gapDecayTime and coverageThreshold.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);

  /// Reads the settings. An unknown unit throws the unit's error; the unit "points" (which has no
  /// m/z meaning here) and a negative gapHoldTime or gapDecayTime throw std::invalid_argument naming
  /// the key.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Finds the lock peak of every spectrum, bridges the gaps, and writes the run with corrected
  /// transformations when the lock peak was found in at least the coverage threshold of the
  /// spectra, else with its own. Throws std::runtime_error before setParameters or for a row
  /// without a transformation (the output then stays empty). A cancellation returns with the
  /// output empty.
  void process(LCMSSpectrumTable const& in, LCMSSpectrumTable& out, LockMassDiagnostics& diagnostics) const;

  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }
  std::optional<LockMassParameters> const& parameters() const { return parameters_; }

private:
  mutable qarn::logging::Logger logger_;
  std::optional<LockMassParameters> parameters_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
};

}  // namespace lcms_calibration_detail

/// The lock-mass calibration body over its input and output table types (both the LC-MS spectrum
/// table in this system).
template <class LCMSIn, class LCMSOut>
class SingleLockMassCalibration : public lcms_calibration_detail::LockMassCalibrationCore {
public:
  using input_typelist = boost::mpl::vector<LCMSIn>;
  using output_typelist = boost::mpl::vector<LCMSOut, LockMassDiagnostics>;

  /// The body raises no events.
  static void getEventList(std::set<std::string>&) {}

  void process(LCMSIn const& in, LCMSOut& out, LockMassDiagnostics& diagnostics) const {
    LockMassCalibrationCore::process(in, out, diagnostics);
  }
};

}  // namespace qarn::algorithm
