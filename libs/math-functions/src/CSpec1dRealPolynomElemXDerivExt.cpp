/*
 * Evaluates a polynomial in a real power of x, times a further power, and continues it by a
 * straight line outside its range. Scalar and vector calls both go through value(), which either
 * applies the inside formula or builds the tangent from insideValue and insideDerivative at a
 * range end. Derivative makes the same choice of range end, so the two must be changed together.
 */
#include <math-functions/CSpec1dRealPolynomElemXDerivExt.hpp>

#include "Polynomial.hpp"

#include <cmath>

namespace qarn::math {

namespace {

std::vector<double> rangeFrom(std::vector<double> const& x) {
  // Any list without exactly two entries is ignored as a whole, so a single bound is not combined
  // with a default one.
  if (x.size() != 2) return {1e-10, 1.0};
  return {x[0] < 0 ? 0.0 : x[0], x[1] < 0 ? 0.0 : x[1]};
}

}  // namespace

// m_nDegree is computed from m_vCoeffs, so the class must declare m_vCoeffs first.
// coefficientsFrom never returns an empty list, which makes the degree at least 0 and m_vCoeffs[0]
// valid.
CSpec1dRealPolynomElemXDerivExt::CSpec1dRealPolynomElemXDerivExt(std::uint32_t index, std::vector<double> const& x,
                                                                 std::vector<double> const& y, double offset,
                                                                 double step)
    : CFuncBaseElem(index),
      m_vCoeffs(detail::coefficientsFrom(y)),
      m_vRange(rangeFrom(x)),
      m_nDegree(static_cast<int>(m_vCoeffs.size()) - 1),
      m_dOffset(offset),
      m_dStep(step) {}

CSpec1dRealPolynomElemXDerivExt& CSpec1dRealPolynomElemXDerivExt::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dRealPolynomElemXDerivExt const&>(other);
    m_vCoeffs = o.m_vCoeffs;
    m_vRange = o.m_vRange;
    m_nDegree = o.m_nDegree;
    m_dOffset = o.m_dOffset;
    m_dStep = o.m_dStep;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dRealPolynomElemXDerivExt::Copy() const {
  return std::make_unique<CSpec1dRealPolynomElemXDerivExt>(*this);
}

bool CSpec1dRealPolynomElemXDerivExt::inside(double x) const {
  return detail::insideRange(m_vRange, x);
}

double CSpec1dRealPolynomElemXDerivExt::insideValue(double x) const {
  // The range tolerance lets slightly negative x through when the lower end is 0, and pow of a
  // negative base with a fractional step would be NaN.
  if (x <= 0) return m_vCoeffs[0];
  double const u = std::pow(x, m_dStep);
  double const p = detail::hornerValue(m_vCoeffs, u);
  return m_dOffset == 0 ? p : p * std::pow(u, m_dOffset);
}

// Exact derivative of the value formula: with u = x^s,
// d/dx sum c_i u^(i+q) = s x^(s-1) u^(q-1) sum (i+q) c_i u^i, which for q = 0 is
// x^(s-1) sum i s c_i x^(s(i-1)).
double CSpec1dRealPolynomElemXDerivExt::insideDerivative(double x) const {
  if (x <= 0) return m_nDegree >= 1 ? m_dStep * m_vCoeffs[1] : 0.0;
  double const u = std::pow(x, m_dStep);
  double const xs1 = std::pow(x, m_dStep - 1);
  if (m_dOffset == 0) return m_dStep * xs1 * detail::hornerDerivative(m_vCoeffs, u);
  // Coefficients {1, 2} with step 2 and offset 1 at x = 3 give u = 9, sum = 4 * 9 + 1 = 37 and the
  // result 2 * 3 * 1 * 37 = 222, the slope of x^2 + 2x^4.
  double sum = 0;
  for (std::size_t i = m_vCoeffs.size(); i-- > 0;) sum = sum * u + (static_cast<double>(i) + m_dOffset) * m_vCoeffs[i];
  return m_dStep * xs1 * std::pow(u, m_dOffset - 1) * sum;
}

double CSpec1dRealPolynomElemXDerivExt::value(double x) const {
  if (inside(x)) return insideValue(x);
  // For f = x^2 on {1, 3}, x = 5 gives b = 3 and 9 + 2 * 6 = 21.
  double const b = x <= m_vRange[0] ? m_vRange[0] : m_vRange[1];
  return insideValue(b) + (x - b) * insideDerivative(b);
}

double CSpec1dRealPolynomElemXDerivExt::operator()(CFunctionImp const&, double x, int) const { return value(x); }

double CSpec1dRealPolynomElemXDerivExt::Derivative(CFunctionImp const&, double x, int) const {
  if (inside(x)) return insideDerivative(x);
  // The slope outside is constant and equals that of the tangent used by value().
  return insideDerivative(x <= m_vRange[0] ? m_vRange[0] : m_vRange[1]);
}

void CSpec1dRealPolynomElemXDerivExt::operator()(CFunctionImp const&, std::vector<double> const& xs,
                                                 std::vector<double>& ys, int) const {
  ys.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = value(xs[i]);
}

}  // namespace qarn::math
