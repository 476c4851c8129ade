/*
 * Corrects the m/z transformations of a run so that a known ion, the lock mass, lands on its exact
 * m/z. setParameters must succeed before process runs. process looks for the lock peak in the
 * spectra with lockPeakIndex, feeds hits and gaps to the gap remover in row order, and builds
 * corrected transformations from the m/z and strength it returns. Whether the corrections are used
 * is decided once at the end, for the whole run, from the share of spectra with a lock peak.
 */
#include <lcms-calibration/lock_mass_calibration.hpp>

#include <lcms-calibration/detail/immediate_gap_remover.hpp>
#include <lcms-calibration/detail/lock_trafo.hpp>
#include <lcms-calibration/lcms_calibration_processing.hpp>
#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <datastructures/table_writer.hpp>
#include <parameters/bounds.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::lcms_calibration_detail {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Returns the position of the most intense peak with m/z in [low, high], or peaks.size() when
// there is none; the caller has to test for that value.
std::size_t lockPeakIndex(LCMSPeaklist const& peaks, double low, double high, float minIntensity) {
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  std::size_t best = peaks.size();
  // The peaks are in ascending m/z: only the window is scanned.
  auto const first = std::lower_bound(mz.begin(), mz.end(), low);
  for (std::size_t i = static_cast<std::size_t>(first - mz.begin()); i < mz.size() && mz[i] <= high; ++i) {
    float const v = intensity[i];
    // Written as a negated range test so that NaN is skipped along with infinity and weak peaks.
    if (!(v >= minIntensity && v <= std::numeric_limits<float>::max())) continue;
    // The comparison is strict, so of equally intense peaks the one with the lowest m/z stays.
    if (best == peaks.size() || v > intensity[best]) best = i;
  }
  return best;
}

LockMassCalibrationCore::LockMassCalibrationCore()
    : logger_(qarn::logging::Logger::getLogger("qarn.algorithm.lcms_calibration.LockMass")) {}

// Names and value types here must agree with the getParameterValue calls in setParameters, as the
// strings are the only link between the two.
void LockMassCalibrationCore::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  namespace bounds = qarn::mavo::bounds;
  definition.addParameter("mz", "exact m/z of lock mass", 0.0, true, bounds::real(0.0, bounds::kLargestMz));
  definition.addParameter("massTolerance", "absolute +- tolerance (unit given by massToleranceUnit)", 0.05, false,
                          bounds::real(0.0, bounds::kWidestMassTolerance));
  definition.addParameter("massToleranceUnit", "unit for mass tolerance (default Da)", std::string("Da"), false);
  definition.addParameter("minIntensity", "minimum intensity for lock-mass peaks", 0, false,
                          bounds::integer(0, bounds::kLargestInt));
  definition.addParameter("pregapMaxAvgRt", "before gaps: maximum RT span (sec) to average over", 10.0, false,
                          bounds::nonNegative());
  definition.addParameter("pregapMaxAvgCnt", "before gaps: maximum number of spectra to average over", 50, false,
                          bounds::integer(0, bounds::kLargestInt));
  definition.addParameter("gapHoldTime", "in gaps: amount of time (sec) to continue with averaged m/z", 10.0, false,
                          bounds::nonNegative());
  definition.addParameter("gapDecayTime", "in gaps: exponential decay constant (sec) to use after gapHoldTime", 10.0,
                          false, bounds::nonNegative());
  definition.addParameter(
      "coverageThreshold",
      "If coverage is below this fraction, trafos are not changed, i.e. lock mass calibration is not applied", 0.9,
      false, bounds::nonNegative());
}

void LockMassCalibrationCore::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // Cleared first so that an exception below leaves no parameters behind and process refuses to
  // run instead of using old values.
  parameters_.reset();
  LockMassParameters p;
  p.mz = parameters.getParameterValue<double>("mz");
  double const tolerance = parameters.getParameterValue<double>("massTolerance");
  MassToleranceUnit::Type const unit =
      MassToleranceUnit::fromString(parameters.getParameterValue<std::string>("massToleranceUnit"));
  // A tolerance in raw data points has no m/z width without a transformation.
  if (unit == MassToleranceUnit::points)
    QARN_THROW(std::invalid_argument("massToleranceUnit: \"points\" is not supported for the lock mass; use \"Da\" or \"ppm\""));
  // For m/z 1000 and 20 ppm the half width is 0.02, giving a window of 999.98 to 1000.02.
  double const halfWidth = unit == MassToleranceUnit::ppm ? p.mz / 1000000.0 * tolerance : tolerance;
  p.mzLow = p.mz - halfWidth;
  p.mzHigh = p.mz + halfWidth;
  p.minIntensity = parameters.getParameterValue<int>("minIntensity");
  p.pregapMaxAvgRt = parameters.getParameterValue<double>("pregapMaxAvgRt");
  p.pregapMaxAvgCnt = parameters.getParameterValue<int>("pregapMaxAvgCnt");
  p.gapHoldTime = parameters.getParameterValue<double>("gapHoldTime");
  p.gapDecayTime = parameters.getParameterValue<double>("gapDecayTime");
  p.coverageThreshold = parameters.getParameterValue<double>("coverageThreshold");
  // The negated form also rejects NaN.
  if (!(p.gapHoldTime >= 0.0)) QARN_THROW(std::invalid_argument("gapHoldTime: must not be negative"));
  if (!(p.gapDecayTime >= 0.0)) QARN_THROW(std::invalid_argument("gapDecayTime: must not be negative"));
  parameters_ = p;
}

void LockMassCalibrationCore::process(LCMSSpectrumTable const& in, LCMSSpectrumTable& out,
                                      LockMassDiagnostics& diagnostics) const {
  if (!parameters_) QARN_THROW(std::runtime_error("Parameters not set."));
  LockMassParameters const& p = *parameters_;
  LoggerStream(logger_, Level::DEBUG) << "Lock-mass calibration with " << in.size() << " input spectra in LCMS map.";
  // out is emptied before in is read, so the two must be different tables.
  out = LCMSSpectrumTable{};
  diagnostics.clear();
  diagnostics.set_lock_mz(0, p.mz);
  // Stays false until the coverage is known, so a cancelled run counts as unsuccessful.
  diagnostics.setSuccessfulCalibration(false);

  // Shared by the lockTrafo calls of this run, so the HPC notice is logged at most once.
  bool warnHpc = true;
  float const minIntensity = static_cast<float>(p.minIntensity);
  ImmediateGapRemover gaps(p.pregapMaxAvgRt, p.pregapMaxAvgCnt, p.gapHoldTime, p.gapDecayTime);
  std::vector<TrafoPtr> corrected;
  corrected.reserve(in.size());
  auto const& rts = in.getColumn<tags::RT>();
  auto const& peaklists = in.getColumn<tags::Peaklist>();
  auto const& trafos = in.getColumn<tags::Trafo>();
  // Asked once per run; writing out a whole peak list for a gap is work to avoid when tracing is
  // off.
  bool const trace = logger_.isEnabled(Level::TRACE);
  for (std::size_t row = 0; row < in.size(); ++row) {
    if (callback_ != nullptr && callback_->cancellationRequested()) {
      LoggerStream(logger_, Level::DEBUG) << "Lock-mass calibration cancelled.";
      // On cancellation out stays empty, while diagnostics keeps the rows handled so far.
      return;
    }
    double const rt = static_cast<double>(rts[row]);
    if (!trafos[row]) QARN_THROW(std::runtime_error("Transformator pointer is null!"));
    LCMSPeaklist const& peaks = peaklists[row];
    std::size_t const lock = lockPeakIndex(peaks, p.mzLow, p.mzHigh, minIntensity);
    std::pair<double, double> bridge;
    if (lock == peaks.size()) {
      if (trace) {
        std::ostringstream text;
        int level = -1;
        table_writer_detail::writeTable(text, peaks, true, level);
        LoggerStream(logger_, Level::TRACE) << "Found gap: " << text.str();
      }
      diagnostics.append_not_found(rt);
      // Gaps are submitted as well, with 0.0 for the m/z, so the remover sees the retention times
      // of all rows in order.
      bridge = gaps.submit(rt, 0.0);
    } else {
      double const mz = peaks.getColumn<tags::MZ>()[lock];
      diagnostics.append_mz(rt, mz);
      bridge = gaps.submit(rt, mz);
    }
    if (trace)
      LoggerStream(logger_, Level::TRACE)
          << (boost::format(" locking RT = %.2f with mz = %.8f and strength = %.5f") % rt % bridge.first % bridge.second);
    // Built before the coverage is known, so a strategy that lockTrafo cannot handle ends the run
    // with an exception even if the corrections would have been discarded.
    corrected.push_back(lockTrafo(*trafos[row], LockMassParameter{p.mz, bridge.first, bridge.second}, warnHpc));
  }

  // With 95 of 100 spectra locked, 0.95 passes the default threshold of 0.9; with 80 of 100 the
  // original transformations are used. An empty input gives NaN, which fails the comparison.
  double const coverage = static_cast<double>(diagnostics.getCoverage(0));
  bool const successful = coverage >= p.coverageThreshold;
  diagnostics.setSuccessfulCalibration(successful);
  recalibratePeaks(in, successful ? corrected : trafos, out);
  LoggerStream(logger_, Level::INFO) << (successful ? "Lock-mass calibration successful, coverage = "
                                                     : "Lock-mass calibration not successful, coverage = ")
                                     << coverage * 100 << " %, " << out.size()
                                     << " spectra in lock-mass-calibrated LCMS map.";
}

}  // namespace qarn::algorithm::lcms_calibration_detail
