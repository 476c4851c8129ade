#pragma once

#include <zorvex/feature_tables.hpp>

#include <datastructures/precursor_info.hpp>

#include <ostream>

// The title texts of the Kestrix style. Neither ends its text with a line end.
namespace qarn::zvx::mgf_output {

/// The precursor: "<sign>MS2(<isolation m/z>, <|z|><sign>), " (sign "?" for an unknown charge),
/// the QUELF peak mobility ("<1/K0> 1/k0, ", or "---, " without QUELF information),
/// "<energy>eV, <rt> s, QUELFPrec./ScanNo <number>, " and, with QUELF information,
/// "MS frame #<parent>, MSMSframes <f1/f2/...>".
void outputPrecursorInfo(std::ostream& out, qarn::algorithm::PrecursorInfo const& precursor);

/// One feature row: "Feature #<id> {mz <m/z> Da | rt <rt> [<lower>,<upper>], FWHM rt <fwhm> |
/// mobility <1/K0> [<lower>,<upper>] | z <charge> | I (area|peak) <intensity>}"; rows without
/// mobility write " | mobility nan [nan,nan]". Defined for MiniFeature3d and MiniFeature4d.
template <class Row>
void outputFeatureInfo(std::ostream& out, Row const& row);

extern template void outputFeatureInfo<MiniFeature3d>(std::ostream&, MiniFeature3d const&);
extern template void outputFeatureInfo<MiniFeature4d>(std::ostream&, MiniFeature4d const&);

}  // namespace qarn::zvx::mgf_output
