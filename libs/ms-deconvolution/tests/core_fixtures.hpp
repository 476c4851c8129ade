#pragma once

#include "peak_fixtures.hpp"
#include "search_fixture.hpp"

#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace qarn::algorithm::test {

/// Search parameters for whole runs: charges 1 to `chargeMax`, every neutral mass accepted.
inline MsDeconvolutionParameters coreParameters(int chargeMax = 4) {
  MsDeconvolutionParameters p = searchParameters();
  p.chargeRange = MsDeconvolutionParameters::ChargeInterval(1, chargeMax, boost::icl::interval_bounds::right_open());
  p.massRange = MsDeconvolutionParameters::MassInterval(0.0, std::numeric_limits<double>::max(),
                                                        boost::icl::interval_bounds::right_open());
  return p;
}

/// Peaks of an envelope at charge z from `mz` on, one per intensity, at the compound spacing.
inline std::vector<PeakSpec> envelope(double mz, int z, std::vector<float> const& intensities) {
  std::vector<PeakSpec> specs;
  for (std::size_t k = 0; k < intensities.size(); ++k)
    specs.push_back({mz + static_cast<double>(k) * compoundIsotopeSpacing / z, intensities[k]});
  return specs;
}

inline std::vector<PeakSpec> operator+(std::vector<PeakSpec> a, std::vector<PeakSpec> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// Counts the cancellation queries and records the progress reports; asks to cancel from query
/// number `cancelAt` + 1 on (never by default).
struct RecordingCallback : qarn::mavo::IAlgorithmCallback {
  explicit RecordingCallback(std::size_t cancelAt = std::numeric_limits<std::size_t>::max()) : cancelAt(cancelAt) {}
  bool cancellationRequested() const override { return queries++ >= cancelAt; }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}

  std::size_t cancelAt;
  mutable std::size_t queries = 0;
  mutable std::vector<double> progress;
};

/// One whole run of the core over a hand-made spectrum.
struct CoreRun {
  explicit CoreRun(std::vector<PeakSpec> const& specs, MsDeconvolutionParameters const& params = coreParameters(),
                   qarn::mavo::IAlgorithmCallback* callback = nullptr, double peakWidth = 0.01)
      : table(makePeakTable(specs)), params(params), core(params, peakWidth, callback) {}
  CoreRun(CoreRun const&) = delete;
  CoreRun& operator=(CoreRun const&) = delete;

  void run() { core.process(handlesOf(table), params, list); }

  boost::shared_ptr<MsDeconvolutionPeakTable> table;
  MsDeconvolutionParameters params;
  MsDeconvolutionV2 core;
  MsDeconvolutionCompoundList list;
};

}  // namespace qarn::algorithm::test
