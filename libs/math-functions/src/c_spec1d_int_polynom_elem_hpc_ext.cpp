/*
 * Evaluates a polynomial p inside a range and, outside it, x plus a correction that fades with the
 * squared distance from the end on that side. At an end b the correction equals p(b) - b, so both
 * formulas meet there; with a positive decay factor the result approaches x further out. m_vRange
 * holds the lower end, the upper end and the decay factor, and rangeFrom fills in whichever are
 * absent.
 */
#include <math-functions/c_spec1d_int_polynom_elem_hpc_ext.hpp>

#include <math-functions/polynomial_evaluation.hpp>

#include <cmath>

namespace qarn::math {

namespace {

std::vector<double> rangeFrom(std::vector<double> const& x) {
  std::vector<double> r = x;
  // Fewer than two entries mean practically no limits: 2^1023 is about 9e307, half the largest
  // double.
  if (r.size() < 2) r = {-std::ldexp(1.0, 1023), std::ldexp(1.0, 1023)};
  // A range without a decay factor gets 1.0, which shrinks the correction to exp(-1) of its size
  // one unit outside.
  if (r.size() < 3) r.resize(3, 1.0);
  return r;
}

}  // namespace

CSpec1dIntPolynomElemHPCExt::CSpec1dIntPolynomElemHPCExt(std::uint32_t index, std::vector<double> const& x,
                                                         std::vector<double> const& y)
    : CFuncBaseElem(index),
      m_vCoeffs(detail::coefficientsFrom(y)),
      m_vRange(rangeFrom(x)),
      m_nDegree(static_cast<int>(m_vCoeffs.size()) - 1) {}

CSpec1dIntPolynomElemHPCExt& CSpec1dIntPolynomElemHPCExt::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dIntPolynomElemHPCExt const&>(other);
    m_vCoeffs = o.m_vCoeffs;
    m_vRange = o.m_vRange;
    m_nDegree = o.m_nDegree;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemHPCExt::Copy() const {
  return std::make_unique<CSpec1dIntPolynomElemHPCExt>(*this);
}

bool CSpec1dIntPolynomElemHPCExt::inside(double x) const {
  return detail::insideRange(m_vRange, x);
}

double CSpec1dIntPolynomElemHPCExt::outsideValue(double x, double pLo, double pHi) const {
  double const b = x < m_vRange[0] ? m_vRange[0] : m_vRange[1];
  double const pb = x < m_vRange[0] ? pLo : pHi;
  double const d = x - b;
  // With range 100 to 200, decay 0.01 and p(x) = 1 + x, x = 210 gives (201 - 200) * exp(-0.01 *
  // 100) + 210, about 210.37.
  return (pb - b) * std::exp(-m_vRange[2] * d * d) + x;
}

double CSpec1dIntPolynomElemHPCExt::operator()(double x) const {
  if (inside(x)) return detail::hornerValue(m_vCoeffs, x);
  double const b = x < m_vRange[0] ? m_vRange[0] : m_vRange[1];
  double const pb = detail::hornerValue(m_vCoeffs, b);
  // pb belongs to the end on x's side, the one outsideValue will pick, so it can stand in both
  // places.
  return outsideValue(x, pb, pb);
}

double CSpec1dIntPolynomElemHPCExt::Derivative(double x) const {
  if (inside(x)) return detail::hornerDerivative(m_vCoeffs, x);
  double const b = x < m_vRange[0] ? m_vRange[0] : m_vRange[1];
  double const d = x - b;
  double const k = m_vRange[2];
  // This is outsideValue differentiated by x, so the two must change together. In the example
  // above, x = 210 gives 1 - 0.2 * exp(-1), about 0.926.
  return 1.0 - 2.0 * k * d * (detail::hornerValue(m_vCoeffs, b) - b) * std::exp(-k * d * d);
}

double CSpec1dIntPolynomElemHPCExt::operator()(CFunctionImp const&, double x, int) const { return (*this)(x); }

double CSpec1dIntPolynomElemHPCExt::Derivative(CFunctionImp const&, double x, int) const { return Derivative(x); }

void CSpec1dIntPolynomElemHPCExt::operator()(CFunctionImp const&, std::vector<double> const& xs,
                                             std::vector<double>& ys, int) const {
  ys.resize(xs.size());
  // The end values do not depend on the point, so one computation serves the whole vector.
  double const pLo = detail::hornerValue(m_vCoeffs, m_vRange[0]);
  double const pHi = detail::hornerValue(m_vCoeffs, m_vRange[1]);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    double const x = xs[i];
    ys[i] = inside(x) ? detail::hornerValue(m_vCoeffs, x) : outsideValue(x, pLo, pHi);
  }
}

}  // namespace qarn::math
