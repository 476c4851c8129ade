/*
 * Writes the header lines of MGF records in the Kestrix style: for a precursor without a feature,
 * for one record shared by several features, and for a single candidate feature. Titles are
 * chained from outputPrecursorInfo and outputFeatureInfo, followed by mass, time, scan and charge
 * lines. The functions keep no state and write straight to the stream, so the order of the calls
 * is the order of the text.
 */
#include <zorvex/algos/mgf_formatter_kestrix.hpp>

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/algos/mgf_feature_values.hpp>
#include <zorvex/algos/mgf_output_text.hpp>

namespace qarn::zvx {

namespace {

/// "RTINSECONDS=<rt>" with two decimals.
void putRtLine(std::ostream& out, qarn::algorithm::PrecursorInfo const& precursor) {
  out << "RTINSECONDS=";
  putFixed(out, precursor.rt, 2);
  out << '\n';
}
/// "SCANS=<precursor number>".
void putScansLine(std::ostream& out, qarn::algorithm::PrecursorInfo const& precursor) {
  out << "SCANS=";
  putUnsigned(out, precursor.number);
  out << '\n';
}

// Leaves the line open, because the multi-peptide header still appends a charge to it; each caller
// ends the line itself.
template <class Row>
void putPepmass(std::ostream& out, Row const& row) {
  out << "PEPMASS=";
  putFixed(out, mgf_values::mz(row), 6);
  out << ' ';
  putFixed(out, mgf_values::intensityValue(row), 0);
}

}  // namespace

// Returns the precursor's neutral mass as the upper limit for fragment masses, or nothing when no
// cut is wanted or the charge is unknown. An m/z of 500 with charge 2 gives 2 * (500 -
// kMgfProtonMass).
template <class FF>
std::optional<double> MgfFormatterKestrix<FF>::printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                                                     qarn::algorithm::PrecursorInfo const& precursor,
                                                                     qarn::io::mavo::MsInputInfo const&) const {
  int const z = precursor.charge;
  out << "TITLE=No Feature, ";
  mgf_output::outputPrecursorInfo(out, precursor);
  // A monoisotopic m/z of 1 or less is taken for unknown here.
  double const pepmass = precursor.monoisotopicMz > 1.0 ? precursor.monoisotopicMz : precursor.isolationMz;
  out << "\nPEPMASS=";
  putFixed(out, pepmass, 6);
  out << '\n';
  // The scan line comes before the time line here; the two feature headers write them the other
  // way round.
  putScansLine(out, precursor);
  putRtLine(out, precursor);
  mgf_values::putChargeLine(out, z);
  if (!cutTooHighMasses || z == 0) return std::nullopt;
  return mgf_values::magnitude(z) * (pepmass - kMgfProtonMass);
}

// The title lists all assigned features, and then each one gets its own PEPMASS line with its
// charge at the end, so there is no separate charge line.
template <class FF>
void MgfFormatterKestrix<FF>::printMultiPeptideHeader(std::ostream& out, ZorvexCompound const& compound,
                                                      qarn::io::mavo::MsInputInfo const&, std::vector<double> const&) const {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  auto const& rows = assignedFeaturesOf<FF>(compound);
  out << "TITLE=";
  putUnsigned(out, rows.size());
  out << " Features, ";
  mgf_output::outputPrecursorInfo(out, precursor);
  out << ", ";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out << ", ";
    mgf_output::outputFeatureInfo(out, rows[k]);
  }
  out << '\n';
  for (auto const& row : rows) {
    putPepmass(out, row);
    int const z = mgf_values::charge(row);
    // Charge -2 ends the line with " 2-", while an unknown charge is a bare 0 without a sign.
    if (z == 0) {
      out << " 0";
    } else {
      out << ' ';
      putInteger(out, mgf_values::magnitude(z));
      out << (z < 0 ? '-' : '+');
    }
    out << '\n';
  }
  putRtLine(out, precursor);
  putScansLine(out, precursor);
}

// The candidate number and bestFeature are printed as passed in; only the total after "of" is
// taken from the compound.
template <class FF>
void MgfFormatterKestrix<FF>::printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                                          qarn::io::mavo::MsInputInfo const&, unsigned candidate,
                                          std::uint64_t bestFeature, double) const {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  out << "TITLE=";
  mgf_output::outputPrecursorInfo(out, precursor);
  out << ", ";
  mgf_output::outputFeatureInfo(out, row);
  out << ", candidate ";
  putUnsigned(out, candidate);
  out << " of ";
  putUnsigned(out, assignedFeaturesOf<FF>(compound).size());
  out << ", best Feature #";
  putUnsigned(out, bestFeature);
  out << '\n';
  putRtLine(out, precursor);
  putScansLine(out, precursor);
  putPepmass(out, row);
  out << '\n';
  mgf_values::putChargeLine(out, mgf_values::charge(row));
}

// The member definitions are visible only in this source file, so each feature finder in use must
// be instantiated here or linking fails.
template class MgfFormatterKestrix<FeatureFinder3d>;
template class MgfFormatterKestrix<FeatureFinder4d>;

}  // namespace qarn::zvx
