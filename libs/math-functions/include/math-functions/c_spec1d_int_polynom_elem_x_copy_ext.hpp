#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// A polynomial inside [lo, hi] (1e-10 tolerance) and the identity f(x) = x outside.
class CSpec1dIntPolynomElemXCopyExt : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_INT_POLYNOM_XCOPY_EXT;

  /// The range is x[0], x[1] when x has two or more entries, else in effect unbounded.
  CSpec1dIntPolynomElemXCopyExt(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dIntPolynomElemXCopyExt(CSpec1dIntPolynomElemXCopyExt const&) = default;

  CSpec1dIntPolynomElemXCopyExt& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  double Derivative(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  int GetClassID() const override { return kClassId; }

  std::vector<double> const& Range() const { return m_vRange; }

private:
  double value(double x) const;
  bool inside(double x) const;

  std::vector<double> m_vCoeffs;
  std::vector<double> m_vRange;
  int m_nDegree;
};

}  // namespace qarn::math
