/*
 * Wraps CAkima as a single element that keeps its own knots, values and derivatives. The
 * derivatives are not computed here, so the y given to the constructor must already carry them
 * after the values. Both evaluation operators interpolate first and then raise the result to the
 * lower bound.
 */
#include <math-functions/c_spec1d_akima_elem.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace qarn::math {

namespace {

void checkSizes(std::size_t n, std::size_t ny) {
  if (ny != 2 * n && ny != 2 * n + 1) {
    QARN_THROW(std::invalid_argument("2*xValues.size() " + std::to_string(n) + " != yValues.size() " +
                                     std::to_string(ny)));
  }
}

}  // namespace

// min() is the smallest positive normal double, not the most negative one, so without an explicit
// bound zero and negative results are raised to it.
CSpec1dAkimaElem::CSpec1dAkimaElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y)
    : CFuncBaseElem(index), m_dLowerBound(std::numeric_limits<double>::min()), m_vX(x) {
  checkSizes(x.size(), y.size());
  auto const n = static_cast<std::ptrdiff_t>(x.size());
  // For three knots, y[0] to y[2] are values, y[3] to y[5] derivatives and an optional y[6] the
  // lower bound.
  m_vY.assign(y.begin(), y.begin() + n);
  m_vD.assign(y.begin() + n, y.begin() + 2 * n);
  if (y.size() == 2 * x.size() + 1) m_dLowerBound = y.back();
}

CSpec1dAkimaElem& CSpec1dAkimaElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  // The base part is copied whatever the class of other; the Akima data follows just for the same
  // class.
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == GetClassID()) {
    auto const& o = dynamic_cast<CSpec1dAkimaElem const&>(other);
    m_dLowerBound = o.m_dLowerBound;
    m_vX = o.m_vX;
    m_vY = o.m_vY;
    m_vD = o.m_vD;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dAkimaElem::Copy() const { return std::make_unique<CSpec1dAkimaElem>(*this); }

double CSpec1dAkimaElem::operator()(CFunctionImp const&, double x, int) const {
  double v = 0, dv = 0;
  m_akima.CalcInterpolation(x, v, dv, m_vX, m_vY, m_vD, constraint());
  return std::max(m_dLowerBound, v);
}

void CSpec1dAkimaElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                  int) const {
  std::vector<double> dys;
  m_akima.CalcInterpolation(xs, ys, dys, m_vX, m_vY, m_vD, constraint());
  for (double& v : ys) v = std::max(m_dLowerBound, v);
}

void CSpec1dAkimaElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_vX; }

}  // namespace qarn::math
