#pragma once

#include <ms-deconvolution/ms_deconvolution_parameters.hpp>

#include <datastructures/peaklist_info.hpp>

#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::algorithm {

/// Node body that turns the description of one MS/MS spectrum into the parameters of its
/// deconvolution: the node's settings plus the spectrum's adduct, peak-width model, precursor
/// m/z and number. It declares the deconvolution's user parameters and raises no events.
class MakeMsDeconvolutionParameters {
public:
  using input_typelist = boost::mpl::vector<PeaklistInfo>;
  using output_typelist = boost::mpl::vector<MsDeconvolutionParameters>;

  MakeMsDeconvolutionParameters();

  /// Declares the parameters, in order: massLowerBound, massUpperBound, chargeMin, chargeMax,
  /// relativeAbundanceThreshold, absoluteIntensityFilter, envelopeCutoff, autoWindow,
  /// instrumentType, proteomics, maxComponents, massAgreement, exclusionMassesStart,
  /// exclusionMassesEnd, reporterIons, maxInputPeaks.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  static void getEventList(std::set<std::string>& events);

  /// Reads the parameters into the settings. Exclusion lists of different lengths throw
  /// std::invalid_argument; on any failure the settings stay as they were.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// The settings with the adduct of `info`'s polarity (an unknown polarity is taken as positive
  /// with a WARN line), its peak-width model, spectrum number and precursor m/z. `out.peakWidth`
  /// keeps its value.
  void process(PeaklistInfo const& info, MsDeconvolutionParameters& out) const;

  MsDeconvolutionParameters const& getSettings() const { return settings_; }

private:
  MsDeconvolutionParameters settings_;
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::algorithm
