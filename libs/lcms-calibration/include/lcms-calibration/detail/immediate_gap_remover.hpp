#pragma once

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <deque>
#include <utility>

namespace qarn::algorithm::lcms_calibration_detail {

/// Turns the sequence of found and missing lock peaks of a run into, per spectrum, the m/z to
/// correct to and a correction strength. A found peak is used as it is (strength 1); a stretch of
/// spectra without one is bridged by the mean of the recent found peaks, at full strength for the
/// hold time and then decaying exponentially; spectra before the first found peak get (0, 0).
class ImmediateGapRemover {
public:
  /// Negative times throw std::invalid_argument naming the parameter.
  ImmediateGapRemover(double pregapMaxAvgRt, std::int32_t pregapMaxAvgCnt, double gapHoldTime, double gapDecayTime);

  /// One spectrum, in run order: `mz` > 0 is its found lock peak, anything else means none.
  std::pair<double, double> submit(double rt, double mz);

private:
  struct TracePoint {
    std::uint64_t spectrumNumber;
    double rt;
    double mz;
  };

  qarn::logging::Logger logger_;
  double pregapMaxAvgRt_;
  std::int32_t pregapMaxAvgCnt_;
  double gapHoldTime_;
  double gapDecayTime_;
  std::uint64_t submittedCount_ = 0;
  bool inGap_ = false;
  double gapStartRt_ = 0.0;
  bool averageValid_ = false;
  double gapAverageMz_ = 0.0;
  std::deque<TracePoint> trace_;
};

}  // namespace qarn::algorithm::lcms_calibration_detail
