/*
 * Bridges gaps in a lock-mass signal by returning an m/z and a correction strength for each
 * submitted spectrum. A positive m/z passes through with strength 1 and joins a window of recent
 * points; the first spectrum without one freezes the window's average, which is then returned at
 * full strength for the hold time and fades exponentially afterwards. State is carried from call
 * to call, so spectra must be submitted in order of retention time.
 */
#include <lcms-calibration/detail/immediate_gap_remover.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/format.hpp>

#include <cmath>
#include <stdexcept>

namespace qarn::algorithm::lcms_calibration_detail {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

ImmediateGapRemover::ImmediateGapRemover(double pregapMaxAvgRt, std::int32_t pregapMaxAvgCnt, double gapHoldTime,
                                         double gapDecayTime)
    : logger_(qarn::logging::Logger::getLogger("qarn.lcms_calibration.ImmediateGapRemover")),
      pregapMaxAvgRt_(pregapMaxAvgRt),
      pregapMaxAvgCnt_(pregapMaxAvgCnt),
      gapHoldTime_(gapHoldTime),
      gapDecayTime_(gapDecayTime) {
  // The negated comparison refuses NaN as well as negative values.
  if (!(gapHoldTime >= 0.0)) QARN_THROW(std::invalid_argument("gapHoldTime must not be negative"));
  if (!(gapDecayTime >= 0.0)) QARN_THROW(std::invalid_argument("gapDecayTime must not be negative"));
}

std::pair<double, double> ImmediateGapRemover::submit(double rt, double mz) {
  if (mz > 0.0) {
    trace_.push_back({submittedCount_, rt, mz});
    // Only the oldest points are pruned; the window is both a time span and a number of spectra.
    auto const window = static_cast<std::uint64_t>(static_cast<std::int64_t>(pregapMaxAvgCnt_));
    while (!trace_.empty()) {
      TracePoint const& oldest = trace_.front();
      // With a window of 3 and submittedCount_ at 10, a point from spectrum 7 stays and one from
      // spectrum 6 is dropped.
      if (rt > oldest.rt + pregapMaxAvgRt_ || oldest.spectrumNumber + window < submittedCount_)
        trace_.pop_front();
      else
        break;
    }
    inGap_ = false;
    ++submittedCount_;
    return {mz, 1.0};
  }
  if (!inGap_) {
    // Nothing has been measured recently enough to average, so strength 0 tells the caller to
    // apply no correction.
    if (trace_.empty()) {
      averageValid_ = false;
      ++submittedCount_;
      return {0.0, 0.0};
    }
    double sum = 0.0;
    for (TracePoint const& p : trace_) sum += p.mz;
    gapAverageMz_ = sum / static_cast<double>(trace_.size());
    averageValid_ = true;
    inGap_ = true;
    gapStartRt_ = rt;
    if (logger_.isEnabled(Level::TRACE))
      LoggerStream(logger_, Level::TRACE) << (boost::format("Continuing into lock-mass gap starting at RT/sec = %.3f") % rt);
  }
  ++submittedCount_;
  if (!averageValid_) return {0.0, 0.0};
  // With a gap start of 100 s, hold 10 s and decay 20 s, strength is 1 at 105 s and exp(-1), about
  // 0.37, at 130 s.
  double const d = rt - (gapStartRt_ + gapHoldTime_);
  // A decay time of 0 ends the correction with the hold time.
  double const strength = d < 0.0 ? 1.0 : (gapDecayTime_ > 0.0 ? std::exp(-d / gapDecayTime_) : 0.0);
  return {gapAverageMz_, strength};
}

}  // namespace qarn::algorithm::lcms_calibration_detail
