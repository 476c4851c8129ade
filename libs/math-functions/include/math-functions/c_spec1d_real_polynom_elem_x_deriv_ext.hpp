#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/real_power_polynomial.hpp>

namespace qarn::math {

/// f(x) = P(x^s) * (x^s)^q inside [lo, hi] (1e-10 tolerance), continued by the tangent at the
/// nearer range end outside. For x <= 0 inside the range f = c0 and f' = s*c1. The formulas are
/// those of RealPowerPolynomial, which the element holds.
class CSpec1dRealPolynomElemXDerivExt : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_REAL_POLYNOM_XDERIV_EXT;

  /// The range is x when it has exactly two entries (a negative end becomes 0), else {1e-10, 1}.
  CSpec1dRealPolynomElemXDerivExt(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y,
                                  double offset, double step);
  CSpec1dRealPolynomElemXDerivExt(CSpec1dRealPolynomElemXDerivExt const&) = default;

  CSpec1dRealPolynomElemXDerivExt& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  double Derivative(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  int GetClassID() const override { return kClassId; }

  std::vector<double> const& Range() const { return m_function.range(); }
  double Offset() const { return m_function.offset(); }
  double Step() const { return m_function.step(); }
  RealPowerPolynomial const& Function() const { return m_function; }

private:
  RealPowerPolynomial m_function;
};

}  // namespace qarn::math
