#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/c_geom_base_elem.hpp>
#include <math-functions/c_geom_base_point.hpp>
#include <math-functions/thread_slot.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace qarn::math {

/// Strategy behind a piecewise function: owns nodes, geometric elements and function elements.
/// After initialisation it is read-only; evaluation only touches per-thread search hints, so one
/// object may be evaluated from several threads at once.
class CFunctionImp {
public:
  CFunctionImp() = default;
  /// Deep copy of nodes and elements; the per-thread caches start fresh.
  CFunctionImp(CFunctionImp const& other);
  CFunctionImp& operator=(CFunctionImp const&) = delete;
  virtual ~CFunctionImp() = default;

  virtual std::unique_ptr<CFunctionImp> Copy() const = 0;
  virtual void Init(std::vector<double> const& x, std::vector<double> const& y, int& code) = 0;
  /// Stores the integer parameters, then runs Init(x, y, code).
  virtual void Init(std::vector<double> const& x, std::vector<double> const& y, std::vector<int> const& intParams,
                    int& code);
  virtual void operator()(std::vector<double> const& xs, std::vector<double>& ys) const;
  /// Element search: with search mode 1 the value of the first element containing x (searched
  /// from this thread's last hit), otherwise the sum over all elements containing x.
  virtual double operator()(double x, int option) const;
  virtual double Derivative(double x, int option) const;
  virtual void Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin, double xmax,
                       std::vector<int>& success, std::vector<double>& residuals) const;
  /// Newton iteration with bisection fallback inside [xmin, xmax].
  virtual double Inverse(double y, double start, double xmin, double xmax, int& success, double& residual) const;
  virtual void GetXValues(std::vector<double>& xs) const;
  virtual int GetClassID() const = 0;

  void Derivative(std::vector<double> const& xs, std::vector<double>& ds) const;
  bool IsInsideElement(std::size_t index, double x) const;

  // Read access for the elements.
  std::vector<std::unique_ptr<CGeomBasePoint>> const& Points() const { return m_vPoints; }
  std::vector<std::unique_ptr<CGeomBaseElem>> const& GeomElems() const { return m_vGeomElems; }
  std::vector<std::unique_ptr<CFuncBaseElem>> const& FuncElems() const { return m_vFuncElems; }
  std::vector<double> const& YValues() const { return m_vYValues; }
  std::vector<int> const& IntParams() const { return m_vIntParams; }
  std::size_t NumberOfNodes() const { return m_nNodes; }
  int SearchMode() const { return m_nSearchMode; }
  /// X coordinate of node i.
  double X(std::size_t i) const { return m_vPoints[i]->X(); }

protected:
  std::size_t m_nNodes = 0;
  int m_nSearchMode = 1;
  std::vector<int> m_vIntParams;
  std::vector<std::unique_ptr<CGeomBasePoint>> m_vPoints;
  std::vector<std::unique_ptr<CGeomBaseElem>> m_vGeomElems;
  std::vector<std::unique_ptr<CFuncBaseElem>> m_vFuncElems;
  std::vector<double> m_vYValues;
  detail::ThreadSlot<unsigned> m_tssLastElem;
};

}  // namespace qarn::math
