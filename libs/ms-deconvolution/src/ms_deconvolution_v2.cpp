/*
 * Sets up the state the deconvolution core works on: the caller's result list, two orderings of
 * its peaks and the limits for anchor peaks. The peaks themselves are sorted by falling intensity,
 * and a separate index gives access by rising m/z. init has to run before computeAnchorLimits,
 * which reads the base peak from the first row.
 */
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <datastructures/row_functors.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

MsDeconvolutionV2::MsDeconvolutionV2(MsDeconvolutionParameters const& params, double peakWidthInDa,
                                     qarn::mavo::IAlgorithmCallback* callback)
    : params_(params),
      logger_(qarn::logging::Logger::getLogger("qarn.algorithm.MsDeconvolutionV2")),
      callback_(callback) {
  params_.peakWidth = peakWidthInDa;
}

void MsDeconvolutionV2::init(MsDeconvolutionPeakList&& peaks, MsDeconvolutionParameters const& params,
                             MsDeconvolutionCompoundList& result) {
  // Saved because the assignment below overwrites all parameters, and the width in the incoming
  // set need not be the one given to the constructor.
  double const peakWidth = params_.peakWidth;
  params_ = params;
  params_.peakWidth = peakWidth;

  // Clearing also empties result.peaks, so it has to precede the move that fills it.
  result.clear();
  result.peaks = std::move(peaks);
  result.adductName = params_.adductName;
  result.adductMass = params_.adductMass;
  // Not owned: the result has to stay alive and in place for as long as this object uses it.
  list_ = &result;

  MsDeconvolutionPeakList& handles = result.peaks;
  std::sort(handles.begin(), handles.end(),
            CompareRowsByAttribute<MsDeconvolutionPeak, tags::Intensity, std::greater<>>());
  // An empty list fails where the base peak's intensity is needed (computeAnchorLimits), not
  // here, so that the outcome does not depend on the log level.
  if (!handles.empty() && logger_.isEnabled(Level::TRACE)) {
    MsDeconvolutionPeak const& base = handles.getRow(0);
    LoggerStream(logger_, Level::TRACE) << "Sorted peaklist by intensity. Base peak: mz=" << base.get<tags::MZ>()
                                        << ", I=" << base.get<tags::Intensity>() << ", idx=" << base.get<tags::Index>();
  }

  // Entry k is the position, in the intensity-sorted list, of the peak with the k-th lowest m/z.
  // If that list holds m/z 700, 500, 600, the order is 1, 2, 0. Reordering the handles afterwards
  // would make it stale.
  mzOrder_.resize(handles.size());
  std::iota(mzOrder_.begin(), mzOrder_.end(), std::uint64_t{0});
  std::sort(mzOrder_.begin(), mzOrder_.end(), [&handles](std::uint64_t a, std::uint64_t b) {
    return handles.getRow(a).get<tags::MZ>() < handles.getRow(b).get<tags::MZ>();
  });
}

void MsDeconvolutionV2::computeAnchorLimits() {
  if (list_ == nullptr) QARN_THROW(std::logic_error("MsDeconvolutionV2: init must run first"));
  // The threshold is a fraction of the base peak: intensity 2000 and a relative abundance of 0.05
  // give 100.
  anchorThreshold_ =
      static_cast<double>(list_->peaks.getRow(0).get<tags::Intensity>()) * params_.relativeAbundanceThreshold;
  LoggerStream(logger_, Level::TRACE) << "Anchor peak threshold = " << anchorThreshold_;
  monoisotopicMassLimit_ = params_.instrumentType == InstrumentType::IonTrap ? 700.0 : 1400.0;
}

}  // namespace qarn::algorithm
