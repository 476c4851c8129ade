#pragma once

#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// Haar wavelet over a bar of width w node steps: +c_k/sqrt(w) up to the bar's middle and
/// -c_k/sqrt(w) after it; option 2 gives the bare coefficient c_k. Index list [k].
class CHaar1dElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_HAAR_1D;

  CHaar1dElem(std::uint32_t geomIndex, std::uint32_t k) : CFuncBaseElem(geomIndex, {k}) {}
  CHaar1dElem(CHaar1dElem const&) = default;

  CHaar1dElem& operator=(CFuncBaseElem const& other) override {
    CFuncBaseElem::operator=(other);
    return *this;
  }
  std::unique_ptr<CFuncBaseElem> Copy() const override { return std::make_unique<CHaar1dElem>(*this); }
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  int GetClassID() const override { return kClassId; }

  /// The element's value at x for c_k = 1.
  std::vector<double> FuncValues(CFunctionImp const& imp, double x, int option) const;

private:
  double unitValue(CFunctionImp const& imp, double x, int option) const;
};

}  // namespace qarn::math
