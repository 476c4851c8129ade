/*
 * Writes the header lines of MGF records in the MsBrolan style, whose title is a long chain of
 * named fields with NaN or 0 where there is no value to give. Both working headers begin with
 * putTitleStart and then add their own fields in a fixed order. Multi-peptide records are refused
 * with an exception, so this style can only be used with one feature per record.
 */
#include <zorvex/algos/mgf_formatter_msbrolan.hpp>

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/algos/mgf_feature_values.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string_view>

namespace qarn::zvx {

namespace {

constexpr int kF6 = 6;

/// The raw-file name: the acquisition directory's name without its last two characters (run7.d
/// gives run7); a name shorter than two characters stays whole.
std::string_view rawFileName(qarn::io::mavo::MsInputInfo const& info) {
  // The last two characters are dropped whatever they are, so a name of exactly two becomes empty.
  // The result is a view into the name held by info and must not outlive it.
  std::string_view const name = info.analysisName;
  return name.size() < 2 ? name : name.substr(0, name.size() - 2);
}

void putTitleStart(std::ostream& out, qarn::io::mavo::MsInputInfo const& info,
                   qarn::algorithm::PrecursorInfo const& precursor) {
  out << "TITLE=RawFile: " << rawFileName(info) << " Index: ";
  putUnsigned(out, precursor.number);
}

}  // namespace

// Without a feature, the precursor's own retention time stands in the RtApex field and its own
// mobility in the Mob field.
template <class FF>
std::optional<double> MgfFormatterMsBrolan<FF>::printUnassignedHeader(std::ostream& out, bool cutTooHighMasses,
                                                                      qarn::algorithm::PrecursorInfo const& precursor,
                                                                      qarn::io::mavo::MsInputInfo const& info) const {
  int const z = precursor.charge;
  putTitleStart(out, info, precursor);
  out << " NoPrecursor Charge: ";
  // The charge keeps its sign in this title, so -2 is written as -2 and an unknown charge as 0.
  putInteger(out, z);
  out << " FeatureIntensity: 0 Feature#: NaN RtApex: ";
  putFixed(out, precursor.rt, kF6);
  out << " FeaturePif: NaN MS2Pif: 0 Ndp: 0 Ns: 0 Nip: 0 Seq: NaN Score: NaN #MS2: 1 Mob: ";
  if (precursor.quelfInfo)
    putFixed(out, precursor.quelfInfo->peakMobility, kF6);
  else
    out << "NaN";
  return mgf_values::putUnassignedHeaderTail(out, cutTooHighMasses, precursor);
}

template <class FF>
void MgfFormatterMsBrolan<FF>::printMultiPeptideHeader(std::ostream&, ZorvexCompound const&,
                                                       qarn::io::mavo::MsInputInfo const&, std::vector<double> const&) const {
  // Thrown before anything is written, so the stream is left unchanged.
  QARN_THROW(std::logic_error("Multi-peptide mode not supported for msbrolan format."));
}

template <class FF>
void MgfFormatterMsBrolan<FF>::printHeader(std::ostream& out, feature_row const& row, ZorvexCompound const& compound,
                                           qarn::io::mavo::MsInputInfo const& info, unsigned candidate,
                                           std::uint64_t bestFeature, double pif) const {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  int const z = mgf_values::charge(row);
  putTitleStart(out, info, precursor);
  // Only the first candidate is marked as the precursor; later ones point to the best feature
  // instead. With bestFeature 4 they carry "Silind: 5", the same shift by one that Feature#
  // applies to the row's id.
  if (candidate == 1) {
    out << " Precursor: 0 _multi_";
  } else {
    out << " Silind: ";
    putUnsigned(out, bestFeature + 1);
  }
  out << " Charge: ";
  putInteger(out, z);
  out << " FeatureIntensity: ";
  putFixed(out, mgf_values::intensityValue(row), kF6);
  out << " Feature#: ";
  putUnsigned(out, mgf_values::id(row) + 1);
  out << " RtApex: ";
  // This is the feature's own retention time, whereas RTINSECONDS below gives that of the
  // precursor.
  putFixed(out, mgf_values::rt(row), kF6);
  out << " FeaturePif: ";
  putFixed(out, pif, kF6);
  out << " MS2Pif: 0 Ndp: 0 Ns: 0 Nip: ";
  putUnsigned(out, mgf_values::isotopePeakCount(row));
  out << " Seq: NaN Score: NaN #MS2: 1 Mob: ";
  // Rows without a mobility column must not reach the get call, which would not compile for them,
  // so the choice is made at compile time. Rows with the column still print NaN when the precursor
  // has no quelfInfo.
  if constexpr (mgf_values::kHasMobility<feature_row>) {
    if (precursor.quelfInfo)
      putFixed(out, static_cast<double>(row.template get<qarn::algorithm::tags::Mobility>()), kF6);
    else
      out << "NaN";
  } else {
    out << "NaN";
  }
  out << "\nINSTRUMENT=ESI-QUAD-TOF\nRTINSECONDS=";
  putFixed(out, precursor.rt, kF6);
  out << "\nSCANS=";
  putUnsigned(out, precursor.number);
  // The feature's mass and charge, in the form the Lyvora style writes them, so that a search
  // engine reading this record has a precursor mass.
  out << "\nPEPMASS=";
  putFixed(out, mgf_values::mz(row), kF6);
  out << ' ';
  // The same intensity as in the title, but rounded to a whole number here.
  putFixed(out, mgf_values::intensityValue(row), 0);
  out << '\n';
  mgf_values::putChargeLine(out, z);
}

// These instantiations give other source files the code for both feature finders.
template class MgfFormatterMsBrolan<FeatureFinder3d>;
template class MgfFormatterMsBrolan<FeatureFinder4d>;

}  // namespace qarn::zvx
