/*
 * Evaluates a polynomial inside a range and returns x unchanged outside it. Value and derivative
 * share the inside() test, so the identity is paired with slope 1. Nothing smooths the change at
 * an end: with range 0 to 1 and p(x) = 2x, x = 1 gives 2 but x = 1.5 gives 1.5.
 */
#include <math-functions/c_spec1d_int_polynom_elem_x_copy_ext.hpp>

#include <math-functions/polynomial_evaluation.hpp>

#include <cmath>

namespace qarn::math {

// With fewer than two x entries the range becomes plus and minus 2^1023, so the polynomial applies
// to practically every finite input.
CSpec1dIntPolynomElemXCopyExt::CSpec1dIntPolynomElemXCopyExt(std::uint32_t index, std::vector<double> const& x,
                                                             std::vector<double> const& y)
    : CFuncBaseElem(index),
      m_vCoeffs(detail::coefficientsFrom(y)),
      m_vRange(x.size() >= 2 ? x : std::vector<double>{-std::ldexp(1.0, 1023), std::ldexp(1.0, 1023)}),
      m_nDegree(static_cast<int>(m_vCoeffs.size()) - 1) {}

CSpec1dIntPolynomElemXCopyExt& CSpec1dIntPolynomElemXCopyExt::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dIntPolynomElemXCopyExt const&>(other);
    m_vCoeffs = o.m_vCoeffs;
    m_vRange = o.m_vRange;
    m_nDegree = o.m_nDegree;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemXCopyExt::Copy() const {
  return std::make_unique<CSpec1dIntPolynomElemXCopyExt>(*this);
}

bool CSpec1dIntPolynomElemXCopyExt::inside(double x) const {
  // insideRange also accepts points marginally past an end; the tests expect 1 + 5e-11 to count as
  // inside 0 to 1.
  return detail::insideRange(m_vRange, x);
}

double CSpec1dIntPolynomElemXCopyExt::value(double x) const {
  return inside(x) ? detail::hornerValue(m_vCoeffs, x) : x;
}

double CSpec1dIntPolynomElemXCopyExt::operator()(CFunctionImp const&, double x, int) const { return value(x); }

double CSpec1dIntPolynomElemXCopyExt::Derivative(CFunctionImp const&, double x, int) const {
  return inside(x) ? detail::hornerDerivative(m_vCoeffs, x) : 1.0;
}

void CSpec1dIntPolynomElemXCopyExt::operator()(CFunctionImp const&, std::vector<double> const& xs,
                                               std::vector<double>& ys, int) const {
  ys.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = value(xs[i]);
}

}  // namespace qarn::math
