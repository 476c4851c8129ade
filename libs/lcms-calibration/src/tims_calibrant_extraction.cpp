/*
 * Extracts the peaks near reference masses from frames and appends them as spectra to a table.
 * Parameters have to be set before the first frame, because they supply the reference lists,
 * tolerance and resolution. Each submitted frame is projected onto the reference windows, and the
 * peak positions found are converted to m/z with the frame's own transformator.
 */
#include <lcms-calibration/tims_calibrant_extraction.hpp>

#include <lcms-calibration/selective_projection.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <parameters/bounds.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace qarn::algorithm {

using Extraction = TimsCalibrantExtraction<DataFrame<int, int>, LCMSSpectrumTable>;

Extraction::TimsCalibrantExtraction() : log_(logging::Logger::getLogger("qarn.algorithm.TimsCalibrantExtraction")) {}

void Extraction::getParameterDefinition(mavo::IParameterSet& definition) {
  namespace bounds = mavo::bounds;
  definition.addParameter("rawMassTolerance", "m/z tolerance for matching uncalibrated peaks", 0.01, true,
                          bounds::real(0.0, bounds::kWidestMassTolerance));
  definition.addParameter("rawMassToleranceUnit", "m/z tolerance unit", std::string("Da"), true);
  definition.addParameter("refMZ", "vector of vectors with m/z of reference peaks", std::vector<std::vector<double>>{},
                          true, bounds::reals(0.0, bounds::kLargestMz));
  definition.addParameter("resolution", "resolution mz/delta mz assumed for peak picking", 20000.0, true,
                          bounds::real(bounds::kLowestResolution, bounds::kHighestResolution));
  // NaN stands for no lock mass, which is what setParameters tests for.
  definition.addParameter("lockMZ", "value of lock mass if any", std::numeric_limits<double>::quiet_NaN(), false);
}

void Extraction::setParameters(mavo::IParameterSet const& parameters) {
  tolerance_.value = parameters.getParameterValue<double>("rawMassTolerance");
  tolerance_.unit = MassToleranceUnit::fromString(parameters.getParameterValue<std::string>("rawMassToleranceUnit"));
  referenceLists_ = parameters.getParameterValue<std::vector<std::vector<double>>>("refMZ");
  resolution_ = parameters.getParameterValue<double>("resolution");
  lockMass_ = parameters.getParameterValue<double>("lockMZ");
  // Added as a list of its own. The lists were replaced just above, so repeated calls do not pile
  // up lock masses.
  if (!std::isnan(lockMass_)) referenceLists_.push_back({lockMass_});
  for (auto& list : referenceLists_) {
    // Sorting comes first because std::unique removes only adjacent duplicates: {500, 300, 500}
    // becomes {300, 500}.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
}

// Adds exactly one row per successful call; a frame without matching peaks gets a row with an
// empty peak list.
void Extraction::submitFloat(Frame const& frame, TrafoPtr const& transformator, float retentionTime, Table& table) {
  SelectiveProjection<Frame> projection(transformator, resolution_);
  // These members are reused between frames, and selectiveProjection only appends, so older peaks
  // would otherwise show up again.
  positions_.clear();
  intensities_.clear();
  projection.selectiveProjection(frame, *transformator, tolerance_.unit, tolerance_.value, referenceLists_, positions_,
                                 intensities_);
  transformator->DIndexToMass(positions_, masses_);

  std::size_t const n = positions_.size();
  // The columns get their final length first, then the three ranges fill them; entry i of each
  // describes the same peak.
  LCMSPeaklist peaks{std::vector<double>(n), std::vector<double>(n), std::vector<float>(n)};
  peaks.setColumnRange<tags::Index>(positions_);
  peaks.setColumnRange<tags::Intensity>(intensities_);
  peaks.setColumnRange<tags::MZ>(masses_);
  table.push_back(Table::row_type(retentionTime, std::uint64_t{0}, std::uint64_t{0}, std::move(peaks), transformator));
}

}  // namespace qarn::algorithm
