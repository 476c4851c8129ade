#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/cubic_spline.hpp>

namespace qarn::math {

/// Cubic spline through n nodes; y holds the n values followed by the n second derivatives.
class CSpec1dCubicSplineElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_CUBIC_SPLINE;

  /// Throws std::invalid_argument unless y has exactly 2 * x.size() entries.
  CSpec1dCubicSplineElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dCubicSplineElem(CSpec1dCubicSplineElem const&) = default;

  CSpec1dCubicSplineElem& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  void GetXValues(CFunctionImp const& imp, std::vector<double>& xs) const override;
  int GetClassID() const override { return kClassId; }

private:
  std::vector<double> m_vX;
  std::vector<double> m_vY;
  std::vector<double> m_vY2;
  CubicSpline m_spline;
};

}  // namespace qarn::math
