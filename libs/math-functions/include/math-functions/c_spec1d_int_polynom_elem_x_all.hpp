/*
 * Declares a polynomial element without a range, so no interval or tangent continuation takes part
 * in its interface. Scalar, vector and derivative calls override the common element base, and the
 * coefficients and degree are kept side by side and must agree.
 */
#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// A polynomial c0 + c1 x + ... + cN x^N on the whole axis.
class CSpec1dIntPolynomElemXAll : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_INT_POLYNOM_XALL;

  CSpec1dIntPolynomElemXAll(std::uint32_t index, std::vector<double> const& y);
  CSpec1dIntPolynomElemXAll(CSpec1dIntPolynomElemXAll const&) = default;

  CSpec1dIntPolynomElemXAll& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  double Derivative(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  int GetClassID() const override { return kClassId; }

  // The reference points into this element, so it must not be used after the element is destroyed.
  std::vector<double> const& Coefficients() const { return m_vCoeffs; }
  int Degree() const { return m_nDegree; }

private:
  std::vector<double> m_vCoeffs;
  int m_nDegree;
};

}  // namespace qarn::math
