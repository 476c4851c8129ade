/*
 * Prepares one spectrum for deconvolution and passes it to MsDeconvolutionV2, which fills the
 * caller's result. The input columns are filtered by intensity into a shared peak table, and the
 * core works on handles that each name a row of that table. Peak width is estimated from the m/z
 * range beforehand, because the core needs it and because it can also decide the highest charge to
 * try. Settings derived on the way go into a local copy of the parameters, so one object can
 * process many spectra without carrying anything over between them.
 */
#include <ms-deconvolution/ms_deconvolution.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// Caps the charge limit derived from the peak width; a limit configured by the caller is not
// checked against it.
constexpr int largestAutomaticCharge = 12;

// The point of the spectrum's m/z range at which its peak width is estimated: a third of the
// way in for FTMS widths (which grow with the square of m/z), a sixth otherwise.
double widthEstimationPoint(PeakWidthBehavior::type behavior, double firstMz, double lastMz) {
  // For a range of 300 to 1500 this gives 300 + 1200 / 3 = 700 for ftmw and 300 + 1200 / 6 = 500
  // otherwise.
  double const divisor = behavior == PeakWidthBehavior::ftmw ? 3.0 : 6.0;
  return firstMz + (lastMz - firstMz) / divisor;
}

}  // namespace

template <class InputPeaklist>
MsDeconvolution<InputPeaklist>::MsDeconvolution() : MsDeconvolution(nullptr) {}

// The callback is kept as a plain pointer and handed to the core on each process call, so it has
// to outlive those calls.
template <class InputPeaklist>
MsDeconvolution<InputPeaklist>::MsDeconvolution(qarn::mavo::IAlgorithmCallback* callback)
    : callback_(callback), logger_(qarn::logging::Logger::getLogger("qarn.algorithm.MsDeconvolution")) {}

template <class InputPeaklist>
void MsDeconvolution<InputPeaklist>::process(InputPeaklist const& peaklist, MsDeconvolutionParameters const& params,
                                             MsDeconvolutionCompoundList& result) const {
  std::size_t const rows = peaklist.size();
  // Must come before front() and back() below, which need at least one row. The result is left as
  // the caller passed it, and a spectrum number of -1 suppresses the warning.
  if (rows == 0) {
    if (params.spectrumNumber != -1)
      LoggerStream(logger_, Level::WARN) << "Input peaklist is empty for spectrum #" << params.spectrumNumber << ".";
    return;
  }
  auto const& mzs = peaklist.template getColumn<tags::MZ>();
  auto const& intensities = peaklist.template getColumn<tags::Intensity>();
  auto const& widths = peaklist.template getColumn<tags::FWHM<tags::MZ>>();
  // The first and last rows stand for the ends of the m/z range, so the input has to be sorted by
  // ascending m/z.
  double const firstMz = mzs.front();
  double const lastMz = mzs.back();

  PeakWidthEstimator const& estimator = params.peakWidthEstimator;
  PeakWidthBehavior::type const behavior = estimator.behavior;
  // A constant width is the estimator's parameter itself; the other behaviors depend on m/z and
  // are evaluated at one representative point.
  double const peakWidth = behavior == PeakWidthBehavior::constantWidth
                               ? estimator.parameter
                               : estimator.getEstimatedPeakWidthInDa(widthEstimationPoint(behavior, firstMz, lastMz));

  MsDeconvolutionParameters working = params;
  int const configuredMax = params.chargeRange.upper();
  // An upper bound of 0 asks for a charge limit chosen from the peak width. That works for
  // constantResolution and ftmw; any other behavior throws, constantWidth included.
  if (configuredMax == 0) {
    if (behavior != PeakWidthBehavior::constantResolution && behavior != PeakWidthBehavior::ftmw)
      QARN_THROW(std::runtime_error("Unexpected PeakWidthBehavior."));
    double const w = estimator.getEstimatedPeakWidthInDa(widthEstimationPoint(behavior, firstMz, lastMz));
    // Narrower peaks allow higher charges, since isotope peaks lie closer together as charge
    // grows. A width of 0.1 gives 8.5, truncated to 8; 0.05 gives 16, which the clamp lowers to
    // 12; 2.0 gives 0, which it raises to 1.
    int newMax = truncateToInt32(0.8 / w + 0.5);
    newMax = std::clamp(newMax, 1, largestAutomaticCharge);
    if (newMax != configuredMax) {
      LoggerStream(logger_, Level::DEBUG) << "Overwriting max charge (peak width dependent): original value = "
                                          << configuredMax << ", new value = " << newMax;
      working.chargeRange = MsDeconvolutionParameters::ChargeInterval(params.chargeRange.lower(), newMax,
                                                                      boost::icl::interval_bounds::right_open());
    }
  }

  LoggerStream(logger_, Level::TRACE) << "Creating internal peaklist representation. Ignoring peaks below Intensity "
                                      << params.absoluteIntensityFilter << " (absoluteIntensityFilter).";
  // Filled column by column in one pass; every row keeps its number in the input.
  std::vector<double> mzColumn;
  std::vector<std::uint64_t> indexColumn;
  std::vector<float> intensityColumn;
  std::vector<double> widthColumn;
  mzColumn.reserve(rows);
  indexColumn.reserve(rows);
  intensityColumn.reserve(rows);
  widthColumn.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    // A peak exactly at the filter value is dropped. The negated comparison also drops a NaN
    // intensity, which a plain "<=" test would let through.
    if (!(static_cast<double>(intensities[i]) > params.absoluteIntensityFilter)) continue;
    mzColumn.push_back(mzs[i]);
    // With a filter of 10 and intensities 5, 50, 80, the table rows 0 and 1 carry the indexes 1
    // and 2. Peak assignments in the compound list are keyed by this index, not by the table row.
    indexColumn.push_back(i);
    intensityColumn.push_back(intensities[i]);
    widthColumn.push_back(widths[i]);
  }
  // Has to be read before the columns are moved into the table, as mzColumn no longer holds the
  // rows afterwards.
  std::size_t const kept = mzColumn.size();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  auto table = boost::make_shared<MsDeconvolutionPeakTable>();
  // The last two columns, predicted m/z and neutral mass, start as NaN so that a value not yet
  // calculated can't be mistaken for a real one.
  table->setColumnVectors(std::move(mzColumn), std::move(indexColumn), std::move(intensityColumn),
                          std::move(widthColumn), std::vector<double>(kept, nan), std::vector<double>(kept, nan));
  LoggerStream(logger_, Level::TRACE) << "Internal peaklist has " << kept << " peaks for spectrum #"
                                      << params.spectrumNumber << ".";
  // The filter can remove every peak. The core is not started then, because its anchor threshold
  // is computed from the most intense peak.
  if (kept == 0) {
    LoggerStream(logger_, Level::DEBUG) << "Internal peaklist is empty.";
    return;
  }

  MsDeconvolutionPeakList handles;
  handles.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) handles.push_back(MsDeconvolutionPeak(table, i));
  LoggerStream(logger_, Level::TRACE) << "Starting deconvolution. Thresholded input peaklist of spectrum #"
                                      << params.spectrumNumber << " has " << handles.size() << " peaks.";

  // The width goes in through the constructor because working.peakWidth is not set here; init
  // keeps the constructor's value when it takes over the other parameters.
  MsDeconvolutionV2 core(working, peakWidth, callback_);
  core.process(std::move(handles), working, result);
  LoggerStream(logger_, Level::TRACE) << "Deconvolution for spectrum #" << params.spectrumNumber << " done, found "
                                      << result.getCompounds().size() << " compounds.";
}

// The member definitions live in this source file, so a further peaklist type needs its own
// instantiation line here, or its users fail to link.
template class MsDeconvolution<MsDeconvolutionInputPeaklist>;

}  // namespace qarn::algorithm
