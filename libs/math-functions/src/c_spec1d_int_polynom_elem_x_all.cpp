/*
 * Evaluates one polynomial for all x, without range limits. Coefficients run from the constant
 * term upwards: {1, 2} means 1 + 2x, which is 7 at x = 3 with derivative 2.
 */
#include <math-functions/c_spec1d_int_polynom_elem_x_all.hpp>

#include <math-functions/polynomial_evaluation.hpp>

namespace qarn::math {

// m_nDegree is computed from m_vCoeffs, so the class must declare m_vCoeffs first: members are
// initialised in declaration order, not in list order.
CSpec1dIntPolynomElemXAll::CSpec1dIntPolynomElemXAll(std::uint32_t index, std::vector<double> const& y)
    : CFuncBaseElem(index), m_vCoeffs(detail::coefficientsFrom(y)), m_nDegree(static_cast<int>(m_vCoeffs.size()) - 1) {}

CSpec1dIntPolynomElemXAll& CSpec1dIntPolynomElemXAll::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  // Coefficients and degree are taken together, and from the same kind alone, so that the degree
  // keeps matching the vector.
  if (other.GetClassID() == kClassId) {
    auto const& o = static_cast<CSpec1dIntPolynomElemXAll const&>(other);
    m_vCoeffs = o.m_vCoeffs;
    m_nDegree = o.m_nDegree;
  }
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dIntPolynomElemXAll::Copy() const {
  return std::make_unique<CSpec1dIntPolynomElemXAll>(*this);
}

double CSpec1dIntPolynomElemXAll::operator()(CFunctionImp const&, double x, int) const {
  return detail::hornerValue(m_vCoeffs, x);
}

double CSpec1dIntPolynomElemXAll::Derivative(CFunctionImp const&, double x, int) const {
  return detail::hornerDerivative(m_vCoeffs, x);
}

void CSpec1dIntPolynomElemXAll::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                           int) const {
  ys.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = detail::hornerValue(m_vCoeffs, xs[i]);
}

}  // namespace qarn::math
