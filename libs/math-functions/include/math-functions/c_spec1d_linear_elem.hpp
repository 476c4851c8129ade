#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/tabulated_nodes.hpp>

namespace qarn::math {

/// Linear interpolation between nodes; constant end values outside.
/// Needs at least two strictly ascending nodes with one value each. The interval of the last
/// evaluation is kept per thread, so ascending arguments test one interval each.
class CSpec1dLinearElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_LINEAR;

  CSpec1dLinearElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dLinearElem(CSpec1dLinearElem const&) = default;

  CSpec1dLinearElem& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  double Derivative(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  void GetXValues(CFunctionImp const& imp, std::vector<double>& xs) const override;
  int GetClassID() const override { return kClassId; }

private:
  detail::TabulatedNodes m_nodes;
};

}  // namespace qarn::math
