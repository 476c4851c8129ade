#pragma once

#include <zorvex/feature_tables.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <datastructures/precursor_info.hpp>
#include <ioutils/ms_input_info.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace qarn::zvx {

/// A title style of the MGF file: writes the header lines of one record (everything between
/// "BEGIN IONS" and the peak lines), each ending with a line feed. `FF` (FeatureFinder3d or
/// FeatureFinder4d) fixes the feature-row type. Styles hold no data and only read their inputs.
template <class FF>
class IMgfFormatter {
public:
  using feature_row = typename MiniFeatures<FF>::row_type;

  virtual ~IMgfFormatter() = default;

  /// The header of a compound without assigned features. Returns the neutral-mass limit of the
  /// record's peak list, |z| (p - 1.00727645216054) with p the PEPMASS value written, only when
  /// `cutTooHighMasses` is set and the precursor's charge z is not 0.
  virtual std::optional<double> printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                                      qarn::algorithm::PrecursorInfo const& precursor,
                                                      qarn::io::mavo::MsInputInfo const& info) const = 0;

  /// The header of the one record of a compound written with all its features (`pifs`: one
  /// precursor ion fraction per feature row).
  virtual void printMultiPeptideHeader(std::ostream& out, ZorvexCompound const& compound,
                                       qarn::io::mavo::MsInputInfo const& info, std::vector<double> const& pifs) const = 0;

  /// The header of the record of one feature row: `candidate` counts the rows from 1,
  /// `bestFeature` is the identifier of the first row, `pif` the row's precursor ion fraction.
  virtual void printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                           qarn::io::mavo::MsInputInfo const& info, unsigned candidate, std::uint64_t bestFeature,
                           double pif) const = 0;

  /// Whether the style has a multi-peptide header; the MGF writer refuses multi-peptide entries
  /// with a style that has none.
  virtual bool supportsMultiPeptideEntries() const { return true; }
};

/// The proton mass the title styles use for the neutral-mass limit.
inline constexpr double kMgfProtonMass = 1.00727645216054;

}  // namespace qarn::zvx
