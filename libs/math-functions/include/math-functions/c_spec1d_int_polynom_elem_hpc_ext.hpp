#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// A correction polynomial P inside [lo, hi] (1e-10 tolerance); outside, x plus the correction
/// at the nearer end fading with exp(-k d^2), d the distance to that end.
class CSpec1dIntPolynomElemHPCExt : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_INT_POLYNOM_HPC_EXT;

  /// x = {lo, hi, k}; missing ends are in effect unbounded and a missing k is 1.
  CSpec1dIntPolynomElemHPCExt(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dIntPolynomElemHPCExt(CSpec1dIntPolynomElemHPCExt const&) = default;

  CSpec1dIntPolynomElemHPCExt& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  double Derivative(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  int GetClassID() const override { return kClassId; }

  virtual double operator()(double x) const;
  virtual double Derivative(double x) const;

  std::vector<double> const& Range() const { return m_vRange; }

private:
  bool inside(double x) const;
  double outsideValue(double x, double pLo, double pHi) const;

  std::vector<double> m_vCoeffs;
  std::vector<double> m_vRange;  // lo, hi, k
  int m_nDegree;
};

}  // namespace qarn::math
