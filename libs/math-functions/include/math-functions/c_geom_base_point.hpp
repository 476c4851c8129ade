#pragma once

#include <memory>

namespace qarn::math {

/// A node of a piecewise function.
class CGeomBasePoint {
public:
  explicit CGeomBasePoint(int dimension) : m_nDim(dimension) {}
  CGeomBasePoint(CGeomBasePoint const&) = default;
  virtual ~CGeomBasePoint() = default;

  virtual CGeomBasePoint& operator=(CGeomBasePoint const& other) {
    m_nDim = other.m_nDim;
    return *this;
  }
  virtual std::unique_ptr<CGeomBasePoint> Copy() const = 0;
  virtual double X() const = 0;

  int Dim() const { return m_nDim; }

private:
  int m_nDim;
};

}  // namespace qarn::math
