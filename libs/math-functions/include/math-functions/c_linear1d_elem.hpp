#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// Linear piece over a bar: (1 - t) c_i + t c_j, t the position along the bar; index list [i, j].
class CLinear1dElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_LINEAR_1D;

  CLinear1dElem(std::uint32_t geomIndex, std::uint32_t i, std::uint32_t j) : CFuncBaseElem(geomIndex, {i, j}) {}
  CLinear1dElem(CLinear1dElem const&) = default;

  CLinear1dElem& operator=(CFuncBaseElem const& other) override {
    CFuncBaseElem::operator=(other);
    return *this;
  }
  std::unique_ptr<CFuncBaseElem> Copy() const override { return std::make_unique<CLinear1dElem>(*this); }
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  int GetClassID() const override { return kClassId; }
};

}  // namespace qarn::math
