/*
 * Copies single values between the data types of neighbouring workflow steps, with no state of its
 * own.
 */
#include <zvx3d/extract_calibration_state_selector.hpp>
#include <zvx3d/make_lcms_peaklist_info.hpp>

#include <cstdint>

namespace qarn::zvx {

void ExtractCalibrationStateSelector::process(ZvxMsResult<FeatureFinder3d> const& result,
                                              std::optional<qarn::io::calibration::CalibrationStateSelector>& selector) const {
  selector = result.calibrationResult.calibrationStateSelector;
}

void MakeLcmsPeaklistInfo::process(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::PrecursorInfo const& precursor,
                                   qarn::algorithm::PeaklistInfo& out) const {
  // The step through 32 unsigned bits keeps just the low bits of a larger number: 4294967297
  // becomes 1.
  out.spectrumNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(precursor.number));
  // Matches the exact text; an empty or differently spelled polarity gives -1.
  out.polarity = info.polarity == "positive" ? 1 : -1;
  out.precursorIsolationMass = precursor.isolationMz;
  out.peakWidthEstimator = info.peakWidthEstimator;
}

}  // namespace qarn::zvx
