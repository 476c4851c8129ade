#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/row_functors.hpp>
#include <datastructures/rowwise_handle_table.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_row_handle.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>
#include <iosfwd>

namespace qarn::algorithm {

/// Columns of the per-spectrum peak table that a deconvolution works on. `tags::Index` is the
/// row number of the peak in the spectrum's input peak list and the identity of the peak for
/// every claim; `PredictedMz` and `NeutralMass` stay NaN until a compound computes them.
using MsDeconvolutionPeakAttributes =
    AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, std::uint64_t>, Attribute<tags::Intensity, float>,
                  Attribute<tags::FWHM<tags::MZ>, double>, Attribute<PredictedMz, double>,
                  Attribute<NeutralMass, double>>;

/// The per-spectrum peak table; all handles of one compound list refer to one such table.
using MsDeconvolutionPeakTable = TableC<MsDeconvolutionPeakAttributes>;

/// One peak: a shared reference to the peak table and a row number. Two handles are the same
/// peak when table object and row are equal.
using MsDeconvolutionPeak = TableRowHandle<MsDeconvolutionPeakTable>;

/// An ordered sequence of peak handles, all into one table.
using MsDeconvolutionPeakList = RowwiseHandleTable<MsDeconvolutionPeakTable>;

/// "Deconvoluted Peak: {mz = .., idx = .., I = .., fwhm = .., predicted mz = .., predicted
/// neutral mass = ..}" on one line, numbers with six significant digits.
std::ostream& operator<<(std::ostream& os, MsDeconvolutionPeak const& peak);

}  // namespace qarn::algorithm
