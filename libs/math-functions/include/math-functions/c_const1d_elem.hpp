#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// Constant piece c_k / sqrt(width in node steps) over a bar; index list [k]. It is the scaling
/// element of the Haar hierarchy.
class CConst1dElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_CONST_1D;

  CConst1dElem(std::uint32_t geomIndex, std::uint32_t k) : CFuncBaseElem(geomIndex, {k}) {}
  CConst1dElem(CConst1dElem const&) = default;

  CConst1dElem& operator=(CFuncBaseElem const& other) override {
    CFuncBaseElem::operator=(other);
    return *this;
  }
  std::unique_ptr<CFuncBaseElem> Copy() const override { return std::make_unique<CConst1dElem>(*this); }
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  int GetClassID() const override { return kClassId; }

  /// The element's value for c_k = 1: {1 / sqrt(width)}.
  std::vector<double> FuncValues(CFunctionImp const& imp) const;
};

}  // namespace qarn::math
