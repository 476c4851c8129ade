/*
 * Renders a parameter set as one line of text in braces. Optional members that are unset are named
 * as such instead of being left out.
 */
#include <ms-deconvolution/ms_deconvolution_parameters.hpp>

#include <boost/icl/interval_set.hpp>

#include <sstream>

namespace qarn::algorithm {

namespace {

char const* yesNo(bool flag) { return flag ? "yes" : "no"; }

}  // namespace

std::string MsDeconvolutionParameters::toString() const {
  std::ostringstream out;
  out << "MsDeconvolutionParameters: {";
  out << "Adduct: " << adductName << "(mz=" << adductMass << "), ";
  // The interval's own stream operator shows by its brackets which bounds belong to it; a
  // right-open range from 1 to 5 appears as [1,5).
  out << "Mass range: " << massRange << ", Charge range: " << chargeRange;
  if (massAgreement)
    out << ", massAgreement: " << *massAgreement;
  else
    out << ", massAgreement: automatic";
  out << ", relativeAbundanceThreshold: " << relativeAbundanceThreshold
      << ", absoluteIntensityFilter: " << absoluteIntensityFilter << ", envelopeCutoff: " << envelopeCutoff;
  // The estimator's numeric parameter is not printed, so two sets that differ just in that value
  // give the same text.
  out << ", peak width behavior: " << PeakWidthBehavior::toString(peakWidthEstimator.behavior);
  out << ", exclusion masses: {{";
  // Intervals follow each other without a separator; an empty set prints as {{}}.
  for (auto const& interval : exclusionMasses) out << interval;
  out << "}}";
  if (reporterIonList)
    out << ", reporter ion list: " << ReporterIonMassList::Kit::toString(reporterIonList->kit);
  else
    out << ", no reporter ions";
  out << ", maxInputPeaks: " << maxInputPeaks << ", proteomics: " << yesNo(proteomics);
  // The qualification is needed: inside this member function, a plain toString would find the
  // member itself and hide the namespace function.
  out << ", instrument type: " << qarn::algorithm::toString(instrumentType);
  out << ", maldi: " << yesNo(maldi) << ", minNumPeaks: " << minNumPeaks << ", maxComponents: " << maxComponents;
  out << ", instrument-dependent score offset: " << scoreOffset << ", high resolution: " << yesNo(highResolution);
  out << ", precursorIsolationMass: " << precursorIsolationMass << ", spectrum #:" << spectrumNumber << "}";
  return out.str();
}

}  // namespace qarn::algorithm
