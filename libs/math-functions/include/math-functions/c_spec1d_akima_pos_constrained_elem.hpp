#pragma once

#include <math-functions/c_spec1d_akima_elem.hpp>

namespace qarn::math {

/// The Akima element whose segments are kept from undershooting the smaller neighbouring knot value.
class CSpec1dAkimaPosConstrainedElem : public CSpec1dAkimaElem {
public:
  static constexpr int kClassId = E_SPEC1D_AKIMA_POS_CONSTRAINED;

  CSpec1dAkimaPosConstrainedElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dAkimaPosConstrainedElem(CSpec1dAkimaPosConstrainedElem const&) = default;

  CSpec1dAkimaPosConstrainedElem& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  int GetClassID() const override { return kClassId; }

protected:
  int constraint() const override { return 1; }
};

}  // namespace qarn::math
