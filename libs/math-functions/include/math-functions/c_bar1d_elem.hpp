#pragma once

#include <math-functions/c_geom_base_elem.hpp>

#include <cstdint>
#include <vector>

namespace qarn::math {

/// An interval from a start node to an end node, optionally with a middle node. An ascending bar
/// admits 1e-8 outside its ends.
class CBar1dElem : public CGeomBaseElem {
public:
  static constexpr int kClassId = 1;
  static constexpr double kTolerance = 1e-8;

  CBar1dElem(std::uint32_t start, std::uint32_t end) : m_vNodes{start, end} {}
  CBar1dElem(std::uint32_t start, std::uint32_t end, std::uint32_t middle) : m_vNodes{start, end, middle} {}

  std::unique_ptr<CGeomBaseElem> Copy() const override { return std::make_unique<CBar1dElem>(*this); }
  bool IsInside(CFunctionImp const& imp, double x) const override;
  double Area(CFunctionImp const& imp) const override;
  double PointArea(CFunctionImp const&) const override;
  unsigned GetNode(unsigned i) const override { return i < m_vNodes.size() ? m_vNodes[i] : 0; }
  unsigned Size() const override { return 2; }
  int GetClassID() const override { return kClassId; }
  CBar1dElem& operator=(CGeomBaseElem const& other) override;

private:
  std::vector<std::uint32_t> m_vNodes;
};

}  // namespace qarn::math
