#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/c_function_imp.hpp>

namespace qarn::math {

/// Strategy with one function element over the whole axis; the element kind is fixed at
/// construction. Evaluation, derivative, inverse and x values forward to that element.
class CSpec1dElementFunction : public CFunctionImp {
public:
  static constexpr int kClassId = 1;

  explicit CSpec1dElementFunction(CFuncBaseElem::E_FuncElemType type) : m_eElemType(type) {}
  CSpec1dElementFunction(CSpec1dElementFunction const&) = default;

  std::unique_ptr<CFunctionImp> Copy() const override;
  using CFunctionImp::Init;
  /// Builds the element from x and y (the code is not written). Throws std::invalid_argument for
  /// an empty x and whatever the element's constructor rejects.
  void Init(std::vector<double> const& x, std::vector<double> const& y, int& code) override;
  void operator()(std::vector<double> const& xs, std::vector<double>& ys) const override;
  double operator()(double x, int option) const override;
  double Derivative(double x, int option) const override;
  using CFunctionImp::Derivative;
  void Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin, double xmax,
               std::vector<int>& success, std::vector<double>& residuals) const override;
  double Inverse(double y, double start, double xmin, double xmax, int& success, double& residual) const override;
  void GetXValues(std::vector<double>& xs) const override;
  int GetClassID() const override { return kClassId; }

  CFuncBaseElem::E_FuncElemType ElementType() const { return m_eElemType; }

private:
  void InitSpec1dElem(std::vector<double> const& x, std::vector<double> const& y);
  CFuncBaseElem const& element() const;

  CFuncBaseElem::E_FuncElemType m_eElemType;
};

}  // namespace qarn::math
