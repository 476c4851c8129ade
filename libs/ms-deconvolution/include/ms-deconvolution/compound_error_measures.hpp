#pragma once

#include <ms-deconvolution/ms_deconvolution_component.hpp>
#include <ms-deconvolution/ms_deconvolution_compound.hpp>

#include <vector>

namespace qarn::algorithm {

/// Every peak of the component moved by whole isotope spacings (1.00309 / |charge|) towards the
/// main peak: the main peak gives its own m/z M, any other peak mz - k * spacing with
/// k = (mz - M) / spacing + 0.5 truncated toward zero. The truncation is no rounding: a peak one
/// spacing below the main peak keeps its m/z, one spacing above is moved by one spacing.
/// Without main peak std::runtime_error naming the component; without charge
/// std::invalid_argument.
std::vector<double> projectOntoMainMz(MsDeconvolutionComponent const& component);

/// Population standard deviation of the projected m/z values (`projectOntoMainMz`); NaN
/// without peaks.
double standardDeviationNoDfCorrection(MsDeconvolutionComponent const& component);

/// Mean of the components' standard deviations divided by sqrt(peaks - components); NaN
/// without components.
double standardDeviationNoDfCorrection(MsDeconvolutionCompound const& compound);

/// Root mean square of the peaks' neutral-mass residuals from `neutralMass`, each residual
/// r = NeutralMass - M reduced by t whole isotope mass differences (1.003344 Da), t = r + 0.5
/// truncated toward zero; NaN without peaks. Reads the `NeutralMass` column, which
/// `MsDeconvolutionCompound::calculatePredictedPeakMzs` fills.
double rootedMeanSquareError(MsDeconvolutionCompound const& compound, double neutralMass);

}  // namespace qarn::algorithm
