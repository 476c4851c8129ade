#pragma once

#include <zorvex/algos/i_mgf_formatter.hpp>
#include <zorvex/feature_finder.hpp>

namespace qarn::zvx {

/// The Kestrix title style ("kestrix", also "ombrine"): a TITLE built from the precursor text and the
/// feature text of the free functions in mgf_output (mgf_output_text.hpp), then PEPMASS, SCANS,
/// RTINSECONDS and CHARGE lines; a multi-peptide record carries one PEPMASS line per feature with
/// the charge in its third field.
template <class FF>
class MgfFormatterKestrix : public IMgfFormatter<FF> {
public:
  using typename IMgfFormatter<FF>::feature_row;

  std::optional<double> printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                              qarn::algorithm::PrecursorInfo const& precursor,
                                              qarn::io::mavo::MsInputInfo const& info) const override;
  void printMultiPeptideHeader(std::ostream& out, ZorvexCompound const& compound, qarn::io::mavo::MsInputInfo const& info,
                               std::vector<double> const& pifs) const override;
  void printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                   qarn::io::mavo::MsInputInfo const& info, unsigned candidate, std::uint64_t bestFeature,
                   double pif) const override;
};

extern template class MgfFormatterKestrix<FeatureFinder3d>;
extern template class MgfFormatterKestrix<FeatureFinder4d>;

}  // namespace qarn::zvx
