#pragma once

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/algos/i_mgf_formatter.hpp>
#include <zorvex/feature_tables.hpp>

#include <datastructures/tags.hpp>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <type_traits>

// What the MGF title styles read of a feature row, for the rows of both finders.
namespace qarn::zvx::mgf_values {

namespace tags = qarn::algorithm::tags;

/// True for the ion-mobility rows, which carry a mobility and its interval.
template <class Row>
inline constexpr bool kHasMobility = qarn::algorithm::hasTag<typename Row::attributes, tags::Mobility>;

/// The intensity value of a row: its area when present, else its peak intensity.
template <class Row>
double intensityValue(Row const& row) {
  auto const& area = row.template get<tags::Area>();
  return static_cast<double>(area ? *area : row.template get<tags::Intensity>());
}

template <class Row>
std::uint64_t id(Row const& row) {
  return row.template get<tags::ID>();
}
template <class Row>
double mz(Row const& row) {
  return row.template get<tags::MZ>();
}
template <class Row>
double rt(Row const& row) {
  return static_cast<double>(row.template get<tags::RT>());
}
template <class Row>
int charge(Row const& row) {
  return row.template get<tags::Charge>();
}
template <class Row>
RtInfo const& rtInfo(Row const& row) {
  return row.template get<RtInfoTag>();
}
/// The number of isotope peaks recorded for the feature, one per member cluster.
template <class Row>
std::uint64_t isotopePeakCount(Row const& row) {
  return row.template get<FeatureInfoTag>().isotopes.size();
}

/// "+" above 0, "-" otherwise (a charge of 0 gives "-").
inline char const* signOf(int charge) { return charge > 0 ? "+" : "-"; }
inline int magnitude(int charge) { return std::abs(charge); }

/// "CHARGE=<|z|><sign>" and a line end; nothing for charge 0.
inline void putChargeLine(std::ostream& out, int charge) {
  if (charge == 0) return;
  out << "CHARGE=";
  putInteger(out, magnitude(charge));
  out << signOf(charge) << '\n';
}

/// The lines that end the header of a record without assigned features, after its title line:
/// "\nRTINSECONDS=<rt>", "\nPEPMASS=<monoisotopic m/z, else isolation m/z>",
/// "\nSCANS=<number>\n" and the CHARGE line (six decimals). Returns the neutral-mass limit of
/// the record's peaks when `cutTooHighMasses` and the charge is known, else nothing.
inline std::optional<double> putUnassignedHeaderTail(std::ostream& out, bool cutTooHighMasses,
                                                     qarn::algorithm::PrecursorInfo const& precursor) {
  int const z = precursor.charge;
  out << "\nRTINSECONDS=";
  putFixed(out, precursor.rt, 6);
  double const pepmass = precursor.monoisotopicMz > 0.0 ? precursor.monoisotopicMz : precursor.isolationMz;
  out << "\nPEPMASS=";
  putFixed(out, pepmass, 6);
  out << "\nSCANS=";
  putUnsigned(out, precursor.number);
  out << '\n';
  putChargeLine(out, z);
  if (!cutTooHighMasses || z == 0) return std::nullopt;
  return magnitude(z) * (pepmass - kMgfProtonMass);
}

}  // namespace qarn::zvx::mgf_values
