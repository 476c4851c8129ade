/*
 * Supplies construction, assignment and copying for an element that takes its data handling from
 * CSpec1dAkimaElem; Copy builds the derived type, so a duplicate made through a CFuncBaseElem
 * reference keeps its kind.
 */
#include <math-functions/c_spec1d_akima_pos_constrained_elem.hpp>

namespace qarn::math {

CSpec1dAkimaPosConstrainedElem::CSpec1dAkimaPosConstrainedElem(std::uint32_t index, std::vector<double> const& x,
                                                               std::vector<double> const& y)
    : CSpec1dAkimaElem(index, x, y) {}

CSpec1dAkimaPosConstrainedElem& CSpec1dAkimaPosConstrainedElem::operator=(CFuncBaseElem const& other) {
  CSpec1dAkimaElem::operator=(other);
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dAkimaPosConstrainedElem::Copy() const {
  return std::make_unique<CSpec1dAkimaPosConstrainedElem>(*this);
}

}  // namespace qarn::math
