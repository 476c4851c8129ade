/*
 * Writes the header lines of MGF records in the Lyvora style. All three titles show the isolation
 * m/z and end in the tail from putEnergyTimeNumber, with the collision energy, the time in minutes
 * and the precursor number. The header for a precursor without a feature passes its remaining
 * lines and its return value on to a shared helper, while the other two write everything
 * themselves.
 */
#include <zorvex/algos/mgf_formatter_lyvora.hpp>

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/algos/mgf_feature_values.hpp>

namespace qarn::zvx {

namespace {

constexpr int kF6 = 6;

/// "<energy>eV, <minutes> min #<number>": the tail shared by the Lyvora titles.
void putEnergyTimeNumber(std::ostream& out, qarn::algorithm::PrecursorInfo const& precursor) {
  putFixed(out, precursor.collisionEnergy, kF6);
  out << "eV, ";
  // The title gives minutes and RTINSECONDS gives seconds: an rt of 90 appears as 1.500000 here
  // and as 90.000000 there.
  putFixed(out, precursor.rt / 60.0, kF6);
  out << " min #";
  putUnsigned(out, precursor.number);
}

}  // namespace

// The title names the compound X, as there is no feature id to show. The helper at the end
// receives cutTooHighMasses, and its result is returned unchanged.
template <class FF>
std::optional<double> MgfFormatterLyvora<FF>::printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                                                    qarn::algorithm::PrecursorInfo const& precursor,
                                                                    qarn::io::mavo::MsInputInfo const&) const {
  int const z = precursor.charge;
  char const* const sign = mgf_values::signOf(z);
  out << "TITLE=Cmpd X, " << sign << "MS2(";
  putFixed(out, precursor.isolationMz, kF6);
  out << ", ";
  // The sign already stands before MS2 and follows the number again, so the number itself is
  // written without one.
  putInteger(out, mgf_values::magnitude(z));
  out << sign << "), ";
  putEnergyTimeNumber(out, precursor);
  return mgf_values::putUnassignedHeaderTail(out, cutTooHighMasses, precursor);
}

// This header consists of the title, the Cmpd lines, the time and the scan; feature masses and
// charges do not appear in it.
template <class FF>
void MgfFormatterLyvora<FF>::printMultiPeptideHeader(std::ostream& out, ZorvexCompound const& compound,
                                                     qarn::io::mavo::MsInputInfo const&, std::vector<double> const&) const {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  auto const& rows = assignedFeaturesOf<FF>(compound);
  // Here an unknown charge counts as positive.
  char const* const sign = precursor.charge < 0 ? "-" : "+";
  out << "TITLE=";
  putUnsigned(out, rows.size());
  out << " Cmpds, " << sign << "MS2(";
  putFixed(out, precursor.isolationMz, kF6);
  out << "), ";
  putEnergyTimeNumber(out, precursor);
  out << '\n';
  for (std::size_t k = 1; k < rows.size(); ++k) {
    out << "Cmpd ";
    putUnsigned(out, mgf_values::id(rows[k]));
    out << " \n";
  }
  out << "RTINSECONDS=";
  putFixed(out, precursor.rt, kF6);
  out << "\nSCANS=MS: Y  MSMS: ";
  putUnsigned(out, precursor.number);
  out << '\n';
}

// The two unnamed arguments, the best feature and the feature's intensity share, have no place in
// this style.
template <class FF>
void MgfFormatterLyvora<FF>::printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                                         qarn::io::mavo::MsInputInfo const&, unsigned candidate, std::uint64_t,
                                         double) const {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  int const z = mgf_values::charge(row);
  out << "TITLE=Cmpd ";
  putUnsigned(out, mgf_values::id(row));
  out << ", " << mgf_values::signOf(z) << "MS2(";
  putFixed(out, precursor.isolationMz, kF6);
  out << "), ";
  putEnergyTimeNumber(out, precursor);
  out << "\nRTINSECONDS=";
  putFixed(out, precursor.rt, kF6);
  out << "\nSCANS=MS: Y  MSMS: ";
  putUnsigned(out, precursor.number);
  out << " candidate ";
  putUnsigned(out, candidate);
  out << "\nPEPMASS=";
  // PEPMASS carries the feature's own m/z, which can differ from the isolation m/z in the title.
  putFixed(out, mgf_values::mz(row), kF6);
  out << ' ';
  putFixed(out, mgf_values::intensityValue(row), 0);
  out << '\n';
  mgf_values::putChargeLine(out, z);
}

// Both feature finders are instantiated here because the member definitions are not visible to
// other source files.
template class MgfFormatterLyvora<FeatureFinder3d>;
template class MgfFormatterLyvora<FeatureFinder4d>;

}  // namespace qarn::zvx
