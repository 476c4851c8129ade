/*
 * Composes the title fragments that describe a precursor and a feature in readable form. Neither
 * function ends the line, so a formatter can chain them within one TITLE. Where mobility is not
 * available, a placeholder is written in its position.
 */
#include <zorvex/algos/mgf_output_text.hpp>

#include <zorvex/algos/fixed_number.hpp>
#include <zorvex/algos/mgf_feature_values.hpp>

namespace qarn::zvx::mgf_output {

void outputPrecursorInfo(std::ostream& out, qarn::algorithm::PrecursorInfo const& precursor) {
  int const z = precursor.charge;
  // Charge 0 is caught before signOf is asked, so that an unknown charge shows a question mark: an
  // isolation m/z of 500 gives "?MS2(500.000000, 0?)".
  char const* const sign = z == 0 ? "?" : mgf_values::signOf(z);
  out << sign << "MS2(";
  putFixed(out, precursor.isolationMz, 6);
  out << ", ";
  putInteger(out, mgf_values::magnitude(z));
  out << sign << "), ";
  if (precursor.quelfInfo) {
    putFixed(out, precursor.quelfInfo->peakMobility, 4);
    out << " 1/k0, ";
  } else {
    out << "---, ";
  }
  putFixed(out, precursor.collisionEnergy, 2);
  out << "eV, ";
  putFixed(out, precursor.rt, 2);
  out << " s, QUELFPrec./ScanNo ";
  putUnsigned(out, precursor.number);
  out << ", ";
  if (precursor.quelfInfo) {
    out << "MS frame #";
    putUnsigned(out, precursor.quelfInfo->parentFrameId);
    out << ", MSMSframes <";
    // Puts the slash between frames only: frames 3, 4 and 5 give <3/4/5>, and an empty list gives
    // <>.
    bool first = true;
    for (unsigned long frame : precursor.quelfInfo->msmsFrameIds) {
      if (!first) out << '/';
      putUnsigned(out, frame);
      first = false;
    }
    out << '>';
  }
}

template <class Row>
void outputFeatureInfo(std::ostream& out, Row const& row) {
  namespace tags = qarn::algorithm::tags;
  out << "Feature #";
  putUnsigned(out, mgf_values::id(row));
  out << " {mz ";
  putFixed(out, mgf_values::mz(row), 6);
  out << " Da | rt ";
  RtInfo const& rt = mgf_values::rtInfo(row);
  putFixed(out, mgf_values::rt(row), 2);
  out << " [";
  putFixed(out, static_cast<double>(rt.lower), 2);
  out << ',';
  putFixed(out, static_cast<double>(rt.upper), 2);
  out << "], FWHM rt ";
  putFixed(out, static_cast<double>(rt.fwhm), 2);
  // Resolved at compile time, because rows without mobility lack both columns read in this branch.
  if constexpr (mgf_values::kHasMobility<Row>) {
    MobilityInfo const& mobility = row.template get<MobilityInfoTag>();
    out << " | mobility ";
    putFixed(out, static_cast<double>(row.template get<tags::Mobility>()), 4);
    out << " [";
    putFixed(out, static_cast<double>(mobility.lower), 4);
    out << ',';
    putFixed(out, static_cast<double>(mobility.upper), 4);
    out << ']';
  } else {
    out << " | mobility nan [nan,nan]";
  }
  out << " | z ";
  putInteger(out, mgf_values::charge(row));
  // The Area flag changes only the label; the number after it comes from the same call in both
  // cases.
  out << " | " << (row.template get<tags::Area>() ? "I (area) " : "I (peak) ");
  putFixed(out, mgf_values::intensityValue(row), 0);
  out << '}';
}

// The template body is visible only here, so both row types the formatters use are instantiated
// explicitly.
template void outputFeatureInfo<MiniFeature3d>(std::ostream&, MiniFeature3d const&);
template void outputFeatureInfo<MiniFeature4d>(std::ostream&, MiniFeature4d const&);

}  // namespace qarn::zvx::mgf_output
