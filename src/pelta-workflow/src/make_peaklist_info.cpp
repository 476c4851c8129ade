/*
 * Describes a precursor's peak list from the analysis polarity and the precursor itself, with a
 * fixed peak width model.
 */
#include <pelta/make_peaklist_info.hpp>

#include <cstdint>

namespace qarn::zvx::pelta {

void MakePeaklistInfo::process(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::PrecursorInfo const& precursor,
                               qarn::algorithm::PeaklistInfo& out) const {
  // Keeps the low 32 bits: 0x100000007 becomes 7, 0xffffffff becomes -1.
  out.spectrumNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(precursor.number));
  // The match is case-sensitive; an empty polarity gives -1.
  out.polarity = info.polarity == "positive" ? 1 : -1;
  out.precursorIsolationMass = precursor.isolationMz;
  out.peakWidthEstimator.behavior = qarn::algorithm::PeakWidthBehavior::constantResolution;
  out.peakWidthEstimator.parameter = kResolvingPower;
}

}  // namespace qarn::zvx::pelta
