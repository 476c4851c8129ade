/*
 * Holds the peaks of one component in ascending m/z, together with an optional charge, optional
 * statistics and an optional main peak. The main peak is stored as a position in the peak list,
 * not as the peak's Index value. Each component also has a back reference to its compound, which
 * the compound sets; construction copies that reference, while assignment leaves the target's own
 * in place. Callers check hasMainPeak before getMainPeak, which throws if none was designated.
 */
#include <ms-deconvolution/ms_deconvolution_component.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

// Copies handles, not the table rows behind them, and reserves first so that the list allocates
// once.
MsDeconvolutionPeakList copyOf(MsDeconvolutionPeakList const& peaks) {
  MsDeconvolutionPeakList copy;
  copy.reserve(peaks.size());
  for (auto const& handle : peaks) copy.push_back(handle);
  return copy;
}

}  // namespace

// The copy still names the source's compound. It is corrected when a compound takes the copy in
// and points it at itself.
MsDeconvolutionComponent::MsDeconvolutionComponent(MsDeconvolutionComponent const& other)
    : charge(other.charge),
      possibleDeamidation(other.possibleDeamidation),
      statistics(other.statistics),
      peaks_(copyOf(other.peaks_)),
      mainPeakIdx_(other.mainPeakIdx_),
      compound_(other.compound_) {}

// Being noexcept lets std::vector move components when it grows; otherwise it would fall back to
// copying them.
MsDeconvolutionComponent::MsDeconvolutionComponent(MsDeconvolutionComponent&& other) noexcept
    : charge(other.charge),
      possibleDeamidation(other.possibleDeamidation),
      statistics(other.statistics),
      peaks_(std::move(other.peaks_)),
      mainPeakIdx_(other.mainPeakIdx_),
      compound_(other.compound_) {}

// compound_ is deliberately not assigned: the target stays where it is, for instance inside a
// compound's vector, and so keeps its owner.
MsDeconvolutionComponent& MsDeconvolutionComponent::operator=(MsDeconvolutionComponent const& other) {
  if (this != &other) {
    // Copying the peaks comes first because it can run out of memory; if it throws, no member has
    // changed yet.
    peaks_ = copyOf(other.peaks_);
    charge = other.charge;
    possibleDeamidation = other.possibleDeamidation;
    statistics = other.statistics;
    mainPeakIdx_ = other.mainPeakIdx_;
  }
  return *this;
}

MsDeconvolutionComponent& MsDeconvolutionComponent::operator=(MsDeconvolutionComponent&& other) noexcept {
  if (this != &other) {
    peaks_ = std::move(other.peaks_);
    charge = other.charge;
    possibleDeamidation = other.possibleDeamidation;
    statistics = other.statistics;
    mainPeakIdx_ = other.mainPeakIdx_;
  }
  return *this;
}

// Inserts by binary search, which relies on the list already being in ascending m/z. With peaks at
// 500.0, 500.5 and 501.0, a new peak at 500.5 gets position 2, is appended at 3 and is then
// rotated in front of 501.0.
void MsDeconvolutionComponent::addIsotopePeak(MsDeconvolutionPeak const& peak) {
  double const mz = peak.get<tags::MZ>();
  // Upper bound: after every peak of lower or equal m/z, so equal m/z keep insertion order.
  auto const at = std::upper_bound(peaks_.begin(), peaks_.end(), mz,
                                   [](double value, MsDeconvolutionPeak const& p) { return value < p.get<tags::MZ>(); });
  // Kept as a number because push_back may reallocate and invalidate the iterator.
  std::size_t const position = static_cast<std::size_t>(at - peaks_.begin());
  peaks_.push_back(peak);  // checks the table; the new handle is rotated into place below
  std::rotate(peaks_.begin() + static_cast<std::ptrdiff_t>(position), peaks_.end() - 1, peaks_.end());
}

// Takes the first peak that compares equal. If there is none it throws and the earlier choice
// stays in force.
void MsDeconvolutionComponent::setMainPeak(MsDeconvolutionPeak const& peak) {
  auto const found = std::find(peaks_.begin(), peaks_.end(), peak);
  if (found == peaks_.end())
    QARN_THROW(std::invalid_argument(
        "MsDeconvolutionComponent::setMainPeak: main peak must be contained in the peaklist of this component"));
  mainPeakIdx_ = static_cast<std::int32_t>(found - peaks_.begin());
}

// With three peaks the accepted values are 0 to 2; an empty component accepts none, so peaks have
// to be added first.
void MsDeconvolutionComponent::setMainPeakIdx(std::int32_t idx) {
  if (idx < 0 || static_cast<std::size_t>(idx) >= peaks_.size())
    QARN_THROW(std::invalid_argument(
        "MsDeconvolutionComponent::setMainPeakIdx: idx must fulfill 0 <= idx < peaks.size(). idx given is '" +
        std::to_string(idx) + "'"));
  mainPeakIdx_ = idx;
}

MsDeconvolutionPeak const& MsDeconvolutionComponent::getMainPeak() const {
  // Building the message with toString can't recurse back into this error, because toString calls
  // getMainPeak only after hasMainPeak has returned true.
  if (!hasMainPeak())
    QARN_THROW(std::runtime_error(
        "Can't get main peak because it has not been designated. Use 'hasMainPeak' to check first. This component: " +
        toString()));
  return peaks_.getRow(static_cast<std::size_t>(mainPeakIdx_));
}

std::string MsDeconvolutionComponent::toString() const {
  std::ostringstream out;
  out << "<MsDeconvolutionComponent>\n";
  if (charge)
    out << "Charge = " << *charge << "\n";
  else
    out << "unknown charge\n";
  out << "<Peaks>\n";
  out << "    MZ Idx Intensity FWHM<MZ> PredictedMz\n";
  // The extra range check lets a component be printed without a mark when the stored position lies
  // beyond its peaks, so that error messages can still be built.
  bool const marked = hasMainPeak() && static_cast<std::size_t>(mainPeakIdx_) < peaks_.size();
  // The 0 is a filler that is never compared, since the test below looks at marked first.
  std::uint64_t const mainIndex = marked ? getMainPeak().get<tags::Index>() : 0;
  for (auto const& peak : peaks_) {
    auto const row = peak.getRow();
    out << (marked && row.get<tags::Index>() == mainIndex ? "[x] " : "    ") << row.get<tags::MZ>() << ' '
        << row.get<tags::Index>() << ' ' << static_cast<double>(row.get<tags::Intensity>()) << ' '
        << row.get<tags::FWHM<tags::MZ>>() << ' ' << row.get<PredictedMz>() << "\n";
  }
  out << "</Peaks>\n";
  if (statistics) {
    out << "<MsDeconvolutionComponentStatistics>\n"
        << "Average MZ = " << statistics->averageMz << "\n"
        << "Centroid MZ = " << statistics->centroidMz << "\n"
        << "Sum Intensity = " << statistics->sumIntensity << "\n"
        << "</MsDeconvolutionComponentStatistics>\n";
  }
  out << "</MsDeconvolutionComponent>\n";
  return out.str();
}

}  // namespace qarn::algorithm
