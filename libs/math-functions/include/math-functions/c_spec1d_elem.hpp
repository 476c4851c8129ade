#pragma once

#include <math-functions/c_geom_base_elem.hpp>

namespace qarn::math {

/// The closed interval between node 0 and node 1, in either orientation.
class CSpec1dElem : public CGeomBaseElem {
public:
  static constexpr int kClassId = 2;

  std::unique_ptr<CGeomBaseElem> Copy() const override { return std::make_unique<CSpec1dElem>(*this); }
  bool IsInside(CFunctionImp const& imp, double x) const override;
  double Area(CFunctionImp const& imp) const override;
  double PointArea(CFunctionImp const&) const override { return 1.0; }
  unsigned GetNode(unsigned i) const override { return i < 2 ? i : 0; }
  unsigned Size() const override { return 2; }
  int GetClassID() const override { return kClassId; }
  CSpec1dElem& operator=(CGeomBaseElem const&) override { return *this; }
};

}  // namespace qarn::math
