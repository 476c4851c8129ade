/*
 * Adapts m_function, a polynomial with an offset and a step in its exponents, to the element
 * interface; the vector form calls it once per entry.
 */
#include <math-functions/c_spec1d_real_polynom_elem_x_deriv_ext.hpp>

namespace qarn::math {

// With range {1, 4}, coefficients {0, 2}, offset 0 and step 0.5 the function is 2 * sqrt(x), so x
// = 4 gives 4. Outside the range it follows the tangent at the end: x = 6 gives 4 + 0.5 * 2 = 5.
CSpec1dRealPolynomElemXDerivExt::CSpec1dRealPolynomElemXDerivExt(std::uint32_t index, std::vector<double> const& x,
                                                                 std::vector<double> const& y, double offset,
                                                                 double step)
    : CFuncBaseElem(index), m_function(x, y, offset, step) {}

CSpec1dRealPolynomElemXDerivExt& CSpec1dRealPolynomElemXDerivExt::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  // The whole function object is replaced, so coefficients, range, offset and step stay
  // consistent.
  if (other.GetClassID() == kClassId) m_function = static_cast<CSpec1dRealPolynomElemXDerivExt const&>(other).m_function;
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dRealPolynomElemXDerivExt::Copy() const {
  return std::make_unique<CSpec1dRealPolynomElemXDerivExt>(*this);
}

double CSpec1dRealPolynomElemXDerivExt::operator()(CFunctionImp const&, double x, int) const { return m_function(x); }

double CSpec1dRealPolynomElemXDerivExt::Derivative(CFunctionImp const&, double x, int) const {
  return m_function.derivative(x);
}

void CSpec1dRealPolynomElemXDerivExt::operator()(CFunctionImp const&, std::vector<double> const& xs,
                                                 std::vector<double>& ys, int) const {
  ys.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = m_function(xs[i]);
}

}  // namespace qarn::math
