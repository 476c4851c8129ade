#pragma once

#include <zorvex/algos/i_mgf_formatter.hpp>
#include <zorvex/feature_finder.hpp>

namespace qarn::zvx {

/// The MsBrolan title style ("msbrolan"): a one-line TITLE of "Key: value" fields naming the raw file
/// (the acquisition directory without its last two characters), the precursor and the feature,
/// then INSTRUMENT, RTINSECONDS, SCANS, PEPMASS and CHARGE lines. It has no multi-peptide header.
template <class FF>
class MgfFormatterMsBrolan : public IMgfFormatter<FF> {
public:
  using typename IMgfFormatter<FF>::feature_row;

  std::optional<double> printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                              qarn::algorithm::PrecursorInfo const& precursor,
                                              qarn::io::mavo::MsInputInfo const& info) const override;
  /// The style has no multi-peptide header: writes nothing and throws std::logic_error, so that
  /// no record without TITLE and PEPMASS is ever written.
  void printMultiPeptideHeader(std::ostream& out, ZorvexCompound const& compound, qarn::io::mavo::MsInputInfo const& info,
                               std::vector<double> const& pifs) const override;
  void printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                   qarn::io::mavo::MsInputInfo const& info, unsigned candidate, std::uint64_t bestFeature,
                   double pif) const override;
  bool supportsMultiPeptideEntries() const override { return false; }
};

extern template class MgfFormatterMsBrolan<FeatureFinder3d>;
extern template class MgfFormatterMsBrolan<FeatureFinder4d>;

}  // namespace qarn::zvx
