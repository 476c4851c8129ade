#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/tabulated_nodes.hpp>

namespace qarn::math {

/// A step function: on [x_i, x_(i+1)) the value of node i; y_(n-1) from x_(n-1) on, y_0 below x_0.
/// Needs at least two strictly ascending nodes with one value each. The interval of the last
/// evaluation is kept per thread, so ascending arguments test one interval each.
class CSpec1dConstElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_CONST;

  CSpec1dConstElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dConstElem(CSpec1dConstElem const&) = default;

  CSpec1dConstElem& operator=(CFuncBaseElem const& other) override;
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
