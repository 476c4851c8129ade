/*
 * Maps a reporter ion kit to its fixed list of reporter masses, in ascending order, and to a
 * printable name.
 */
#include <ms-deconvolution/reporter_ion_mass_list.hpp>

namespace qarn::algorithm {

std::string ReporterIonMassList::Kit::toString(type kit) {
  switch (kit) {
    case TMT2: return "TMT2";
    case TMT6: return "TMT6";
    case iTRAQ4: return "iTRAQ4";
    case iTRAQ8: return "iTRAQ8";
  }
  // Reached only by a value outside the four enumerators, since each case above returns.
  return "Unknown";
}

// A value that matches no case leaves masses as it was initialised.
ReporterIonMassList::ReporterIonMassList(Kit::type k) : kit(k) {
  switch (k) {
    case Kit::TMT2: masses = {126.127726, 127.13108}; break;
    case Kit::TMT6: masses = {126.127726, 127.13108, 128.134435, 129.13779, 130.141145, 131.13818}; break;
    case Kit::iTRAQ4: masses = {114.110679, 115.107714, 116.111069, 117.114424}; break;
    case Kit::iTRAQ8:
      masses = {113.107324, 114.110679, 115.107714, 116.111069, 117.114424, 118.111459, 119.114814, 121.121523};
      break;
  }
}

}  // namespace qarn::algorithm
