/*
 * Evaluates a cubic spline from knots, values and second derivatives that the caller supplies
 * ready-made. The constructor splits the input, and both evaluation forms pass the three vectors
 * to m_spline.
 */
#include <math-functions/c_spec1d_cubic_spline_elem.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::math {

CSpec1dCubicSplineElem::CSpec1dCubicSplineElem(std::uint32_t index, std::vector<double> const& x,
                                               std::vector<double> const& y)
    : CFuncBaseElem(index), m_vX(x) {
  // y holds two blocks of x.size() entries, values first and second derivatives after them. For x
  // {0, 1, 2} and y {1, 3, 5, 0, 0, 0}, m_vY becomes {1, 3, 5} and m_vY2 {0, 0, 0}.
  if (2 * x.size() != y.size()) {
    QARN_THROW(std::invalid_argument("not initialized correctly, 2*xValues.size() != yValues.size()"));
  }
  auto const mid = y.begin() + static_cast<std::ptrdiff_t>(x.size());
  m_vY.assign(y.begin(), mid);
  m_vY2.assign(mid, y.end());
}

CSpec1dCubicSplineElem& CSpec1dCubicSplineElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) {
    auto const& o = dynamic_cast<CSpec1dCubicSplineElem const&>(other);
    m_vX = o.m_vX;
    m_vY = o.m_vY;
    m_vY2 = o.m_vY2;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dCubicSplineElem::Copy() const {
  return std::make_unique<CSpec1dCubicSplineElem>(*this);
}

double CSpec1dCubicSplineElem::operator()(CFunctionImp const&, double x, int) const {
  double v = 0.0;
  // The status code is not passed on; with empty knots xy_splint sets v to 0.0.
  m_spline.xy_splint(m_vX, m_vY, m_vY2, x, v);
  return v;
}

void CSpec1dCubicSplineElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                        int) const {
  m_spline.xy_splint(m_vX, m_vY, m_vY2, xs, ys);
}

void CSpec1dCubicSplineElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_vX; }

}  // namespace qarn::math
