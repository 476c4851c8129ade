#pragma once

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/feature_tables.hpp>

#include <datastructures/tags.hpp>

#include <cstdint>
#include <cstdlib>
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

}  // namespace qarn::zvx::mgf_values
