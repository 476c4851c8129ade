/*
 * Records, spectrum by spectrum, where the lock mass was found or that it was missing, and derives
 * the coverage from that. The two vectors grow together, so equal positions belong to the same
 * spectrum.
 */
#include <lcms-calibration/lock_mass_diagnostics.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm {

// The lock m/z is kept; only the per-spectrum records go.
void LockMassDiagnostics::clear() {
  retentionTimes_.clear();
  foundLockMz_.clear();
}

void LockMassDiagnostics::set_lock_mz(std::uint32_t trace, double mz) {
  throwIfTraceNumberInvalid(trace);
  lockMz_ = mz;
}

void LockMassDiagnostics::append_mz(double retentionTime, double mz) {
  retentionTimes_.push_back(retentionTime);
  foundLockMz_.push_back(mz);
}

void LockMassDiagnostics::append_not_found(double retentionTime) {
  // NaN marks a miss; getCoverage counts by it, and callers of getFoundLockMz meet it too.
  append_mz(retentionTime, std::numeric_limits<double>::quiet_NaN());
}

std::vector<double> const& LockMassDiagnostics::getFoundLockMz(std::uint32_t trace) const {
  throwIfTraceNumberInvalid(trace);
  return foundLockMz_;
}

double LockMassDiagnostics::getLockMz(std::uint32_t trace) const {
  throwIfTraceNumberInvalid(trace);
  return lockMz_;
}

float LockMassDiagnostics::getCoverage(std::uint32_t trace) const {
  throwIfTraceNumberInvalid(trace);
  std::size_t found = 0;
  for (double const mz : foundLockMz_)
    if (!std::isnan(mz)) ++found;
  // Three hits in four spectra give 0.75; without any spectra 0/0 gives NaN, not 0.
  return static_cast<float>(found) / static_cast<float>(foundLockMz_.size());
}

void LockMassDiagnostics::throwIfTraceNumberInvalid(std::uint32_t trace) {
  if (trace != 0) QARN_THROW(std::invalid_argument("Only supporting single lock mass right now."));
}

}  // namespace qarn::algorithm
