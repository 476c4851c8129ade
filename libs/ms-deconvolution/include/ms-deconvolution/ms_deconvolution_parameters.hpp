#pragma once

#include <ms-deconvolution/instrument_type.hpp>
#include <ms-deconvolution/reporter_ion_mass_list.hpp>

#include <datastructures/peak_width_estimator.hpp>

#include <boost/icl/continuous_interval.hpp>
#include <boost/icl/discrete_interval.hpp>
#include <boost/icl/interval_set.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace qarn::algorithm {

/// Everything one deconvolution run needs: the user's settings and what is known about the
/// spectrum (adduct from the polarity, peak-width model, precursor m/z, spectrum number).
struct MsDeconvolutionParameters {
  using MassInterval = boost::icl::continuous_interval<double>;
  using ChargeInterval = boost::icl::discrete_interval<int>;
  using MassIntervalSet = boost::icl::interval_set<double, std::less, MassInterval>;

  /// Signed mass of the adduct (hydrogen atom, negated for negative polarity).
  double adductMass = 0.0;
  /// "+H" or "-H".
  std::string adductName;
  /// Accepted neutral masses; both ends are used inclusively, the right-open flag only shows
  /// in the text form.
  MassInterval massRange = MassInterval(0.0, 0.0, boost::icl::interval_bounds::right_open());
  /// Smallest and largest charge magnitude to try; both ends are used inclusively.
  ChargeInterval chargeRange = ChargeInterval(0, 0, boost::icl::interval_bounds::right_open());
  /// Allowed relative mass deviation; absent means "determine automatically".
  std::optional<double> massAgreement;
  double relativeAbundanceThreshold = 0.0;
  double absoluteIntensityFilter = 10.0;
  double envelopeCutoff = 0.75;
  /// Peak-width model of the spectrum.
  PeakWidthEstimator peakWidthEstimator{PeakWidthBehavior::constantWidth, 0.0};
  /// m/z ranges whose peaks are not used as anchors; overlapping and touching ranges are joined.
  MassIntervalSet exclusionMasses;
  std::optional<ReporterIonMassList> reporterIonList;
  /// Stored and printed; no step of the deconvolution applies it.
  std::uint64_t maxInputPeaks = 10000;
  bool proteomics = true;
  InstrumentType instrumentType = InstrumentType::Unknown;
  bool maldi = false;
  std::uint64_t minNumPeaks = 3;
  /// Stored and printed; no step of the deconvolution applies it.
  std::uint64_t maxComponents = 0;
  double scoreOffset = 0.0;
  bool highResolution = true;
  double precursorIsolationMass = 0.0;
  /// -1 for no spectrum.
  std::int32_t spectrumNumber = -1;
  /// Estimated peak width in Da; kept by the deconvolution core in its own copy.
  double peakWidth = 0.0;

  /// One line "MsDeconvolutionParameters: {...}"; std::runtime_error for a peak-width model
  /// other than 1, 2 or 3.
  std::string toString() const;
};

}  // namespace qarn::algorithm
