/*
 * Evaluates a piecewise linear function over tabulated nodes, with the end values held constant
 * outside them. Value and derivative calls first search for the interval of the argument and then
 * apply a formula to its two end nodes. Both scalar calls share the interval remembered in
 * m_tssInterval, while the vector form carries a local one through its inputs.
 */
#include <math-functions/CSpec1dLinearElem.hpp>

#include "IntervalSearch.hpp"
#include "NodeChecks.hpp"

namespace qarn::math {

namespace {

// Needs i + 1 to be a valid index and the two nodes to differ, or the division has a zero divisor;
// callers therefore use it only for Inside. For nodes 2 and 4 with values 10 and 20, v = 2.5 gives
// t = 0.25 and 0.25 * 20 + 0.75 * 10 = 12.5.
inline double interpolate(std::vector<double> const& x, std::vector<double> const& y, std::size_t i, double v) {
  double const t = (v - x[i]) / (x[i + 1] - x[i]);
  return t * y[i + 1] + (1 - t) * y[i];
}

}  // namespace

CSpec1dLinearElem::CSpec1dLinearElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y)
    : CFuncBaseElem(index), m_vX(x), m_vY(y) {
  detail::checkTabulatedNodes("CSpec1dLinearElem", x, y);
}

CSpec1dLinearElem& CSpec1dLinearElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dLinearElem const&>(other);
    m_vX = o.m_vX;
    m_vY = o.m_vY;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dLinearElem::Copy() const { return std::make_unique<CSpec1dLinearElem>(*this); }

double CSpec1dLinearElem::operator()(CFunctionImp const&, double x, int) const {
  std::size_t i = 0;
  switch (detail::findInterval(m_vX, x, m_tssInterval.local(), i)) {
    case detail::Where::Inside: return interpolate(m_vX, m_vY, i, x);
    case detail::Where::Above: return m_vY[m_vX.size() - 1];
    case detail::Where::Below: return m_vY[0];
    case detail::Where::None: break;
  }
  return 0.0;
}

double CSpec1dLinearElem::Derivative(CFunctionImp const&, double x, int) const {
  std::size_t i = 0;
  // Outside the nodes the function is constant, so every outcome other than Inside falls through
  // to slope 0.
  if (detail::findInterval(m_vX, x, m_tssInterval.local(), i) == detail::Where::Inside) {
    return (m_vY[i + 1] - m_vY[i]) / (m_vX[i + 1] - m_vX[i]);
  }
  return 0.0;
}

void CSpec1dLinearElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                   int) const {
  ys.resize(xs.size());
  std::size_t carried = 0;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    switch (detail::carryInterval(m_vX, xs[k], carried)) {
      case detail::Where::Inside: ys[k] = interpolate(m_vX, m_vY, carried, xs[k]); break;
      case detail::Where::Above: ys[k] = m_vY[m_vX.size() - 1]; break;
      case detail::Where::Below: ys[k] = m_vY[0]; break;
      case detail::Where::None: ys[k] = 0.0; break;
    }
  }
}

void CSpec1dLinearElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_vX; }

}  // namespace qarn::math
