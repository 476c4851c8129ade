#pragma once

#include <zorvex/algos/i_mgf_formatter.hpp>
#include <zorvex/feature_finder.hpp>

namespace qarn::zvx {

/// The Lyvora title style ("lyvora", the default): "TITLE=Cmpd <feature>, <sign>MS2(<isolation m/z>),
/// <energy>eV, <minutes> min #<precursor>" followed by RTINSECONDS, SCANS, PEPMASS and CHARGE lines;
/// numbers with six decimals, the PEPMASS intensity without decimals.
template <class FF>
class MgfFormatterLyvora : public IMgfFormatter<FF> {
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

extern template class MgfFormatterLyvora<FeatureFinder3d>;
extern template class MgfFormatterLyvora<FeatureFinder4d>;

}  // namespace qarn::zvx
