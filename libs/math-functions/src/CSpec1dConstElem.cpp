/*
 * Evaluates a step function over tabulated nodes: an interval search classifies the argument, and
 * the result is read straight from the value table. Scalar calls start the search from an interval
 * remembered in m_tssInterval, while the vector form carries its own local interval from one input
 * to the next. Both map the search outcome to a value in the same way, so a change to one switch
 * must be made in the other.
 */
#include <math-functions/CSpec1dConstElem.hpp>

#include "IntervalSearch.hpp"
#include "NodeChecks.hpp"

namespace qarn::math {

CSpec1dConstElem::CSpec1dConstElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y)
    : CFuncBaseElem(index), m_vX(x), m_vY(y) {
  detail::checkTabulatedNodes("CSpec1dConstElem", x, y);
}

CSpec1dConstElem& CSpec1dConstElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  // The class ID must match before the static_cast; for another element type only the base part is
  // assigned and the nodes stay.
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dConstElem const&>(other);
    m_vX = o.m_vX;
    m_vY = o.m_vY;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dConstElem::Copy() const { return std::make_unique<CSpec1dConstElem>(*this); }

double CSpec1dConstElem::operator()(CFunctionImp const&, double x, int) const {
  std::size_t i = 0;
  switch (detail::findInterval(m_vX, x, m_tssInterval.local(), i)) {
    // Nodes {0, 1, 3} with values {5, 7, 9} give 7 at x = 2, the value of the interval's left
    // node.
    case detail::Where::Inside: return m_vY[i];
    case detail::Where::Above: return m_vY[m_vX.size() - 1];
    case detail::Where::Below: return m_vY[0];
    case detail::Where::None: break;
  }
  return 0.0;
}

double CSpec1dConstElem::Derivative(CFunctionImp const&, double, int) const { return 0.0; }

// The vector form gives the same values as the scalar form, also at and beyond the last node.
void CSpec1dConstElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                  int) const {
  ys.resize(xs.size());
  std::size_t carried = 0;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    switch (detail::carryInterval(m_vX, xs[k], carried)) {
      case detail::Where::Inside: ys[k] = m_vY[carried]; break;
      case detail::Where::Above: ys[k] = m_vY[m_vX.size() - 1]; break;
      case detail::Where::Below: ys[k] = m_vY[0]; break;
      case detail::Where::None: ys[k] = 0.0; break;
    }
  }
}

void CSpec1dConstElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_vX; }

}  // namespace qarn::math
