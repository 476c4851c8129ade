#pragma once

#include <memory>

namespace qarn::math {

class CFunctionImp;

/// The x range covered by one function element, given by indices of the implementation's nodes.
class CGeomBaseElem {
public:
  CGeomBaseElem() = default;
  CGeomBaseElem(CGeomBaseElem const&) = default;
  virtual ~CGeomBaseElem() = default;

  virtual std::unique_ptr<CGeomBaseElem> Copy() const = 0;
  virtual bool IsInside(CFunctionImp const& imp, double x) const = 0;
  /// Length of the covered x range.
  virtual double Area(CFunctionImp const& imp) const = 0;
  /// Width of the element in node steps.
  virtual double PointArea(CFunctionImp const& imp) const = 0;
  virtual unsigned GetNode(unsigned i) const = 0;
  virtual unsigned Size() const = 0;
  virtual int GetClassID() const = 0;
  virtual CGeomBaseElem& operator=(CGeomBaseElem const& other) = 0;
};

}  // namespace qarn::math
