#pragma once

#include <cstdint>
#include <vector>

namespace qarn::algorithm {

/// The lock-mass diagnostics of one run (one lock mass, trace 0): the retention time of every
/// processed spectrum, the lock m/z found in it (NaN where none), the lock m/z and whether the
/// corrected transformations were applied.
class LockMassDiagnostics {
public:
  /// Empties the per-spectrum lists; the lock m/z and the success flag stay.
  void clear();
  void set_lock_mz(std::uint32_t trace, double mz);
  void append_mz(double retentionTime, double mz);
  void append_not_found(double retentionTime);
  void setSuccessfulCalibration(bool successful) { successfulCalibration_ = successful; }
  bool getSuccessfulCalibration() const { return successfulCalibration_; }
  std::uint32_t getNumTraces() const { return 1; }
  std::vector<double> const& getRetentionTimes() const { return retentionTimes_; }
  std::vector<double> const& getFoundLockMz(std::uint32_t trace) const;
  double getLockMz(std::uint32_t trace) const;
  /// The fraction of spectra with a found lock peak; NaN for an empty record.
  float getCoverage(std::uint32_t trace) const;
  /// A trace other than 0 throws std::invalid_argument "Only supporting single lock mass right now.".
  static void throwIfTraceNumberInvalid(std::uint32_t trace);

private:
  std::vector<double> retentionTimes_;
  std::vector<double> foundLockMz_;
  double lockMz_ = 0.0;
  bool successfulCalibration_ = false;
};

}  // namespace qarn::algorithm
