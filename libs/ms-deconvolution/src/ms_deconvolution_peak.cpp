/*
 * Writes one peak as text, reading its values from the table row behind the handle.
 */
#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <ostream>

namespace qarn::algorithm {

std::ostream& operator<<(std::ostream& os, MsDeconvolutionPeak const& peak) {
  auto const row = peak.getRow();
  // Predicted m/z and neutral mass print as NaN until calculatePredictedPeakMzs has filled them.
  return os << "Deconvoluted Peak: {mz = " << row.get<tags::MZ>() << ", idx = " << row.get<tags::Index>()
            << ", I = " << static_cast<double>(row.get<tags::Intensity>())
            << ", fwhm = " << row.get<tags::FWHM<tags::MZ>>() << ", predicted mz = " << row.get<PredictedMz>()
            << ", predicted neutral mass = " << row.get<NeutralMass>() << "}";
}

}  // namespace qarn::algorithm
