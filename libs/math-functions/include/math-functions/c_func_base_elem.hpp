#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::math {

class CFunctionImp;

/// The formula of one piece of a piecewise function. An element covers the geometric element
/// whose index it carries and reads nodes, geometric elements and y values from the owning
/// implementation; it never changes the implementation. All operations are const and may run
/// on several threads at once.
class CFuncBaseElem {
public:
  /// Element class ids; the same numbers select the element kind of a piecewise function.
  enum E_FuncElemType : int {
    E_CONST_1D = 1,
    E_HAAR_1D = 2,
    E_LINEAR_1D = 3,
    E_SPEC1D_LINEAR = 4,
    E_SPEC1D_CONST = 5,
    E_SPEC1D_CUBIC_SPLINE = 6,
    E_SPEC1D_INT_POLYNOM_XALL = 7,
    E_SPEC1D_INT_POLYNOM_XCOPY_EXT = 8,
    E_SPEC1D_REAL_POLYNOM_XDERIV_EXT = 9,
    E_SPEC1D_INT_POLYNOM_HPC_EXT = 10,
    E_SPEC1D_AKIMA = 11,
    E_SPEC1D_AKIMA_POS_CONSTRAINED = 12,
  };

  explicit CFuncBaseElem(std::uint32_t geomIndex, std::vector<std::uint32_t> indices = {})
      : m_nGeomIndex(geomIndex), m_vIndices(std::move(indices)) {}
  CFuncBaseElem(CFuncBaseElem const&) = default;
  virtual ~CFuncBaseElem() = default;

  /// Copies index and index list; derived classes copy their own data only from an element of
  /// their own class id.
  virtual CFuncBaseElem& operator=(CFuncBaseElem const& other);
  virtual std::unique_ptr<CFuncBaseElem> Copy() const = 0;
  virtual double operator()(CFunctionImp const& imp, double x, int option) const = 0;
  /// Central difference with step 1e-6.
  virtual double Derivative(CFunctionImp const& imp, double x, int option) const;
  /// ys is resized to the length of xs; ys[i] = value at xs[i].
  virtual void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                          int option) const;
  /// Solves every ys[i]; the first from `start`, each further one from the previous solution.
  virtual void Inverse(CFunctionImp const& imp, std::vector<double> const& ys, std::vector<double>& xs, double start,
                       double xmin, double xmax, std::vector<int>& success, std::vector<double>& residuals,
                       int option) const;
  /// Root search of f(x) = y in [xmin, xmax] (bracket check, then Newton-Raphson with
  /// bisection safeguards); success is 1 when |f(x) - y| <= 1e-6 was reached.
  virtual double Inverse(CFunctionImp const& imp, double y, double start, double xmin, double xmax, int& success,
                         double& residual, int option) const;
  /// The x positions of the nodes of the element's geometric element.
  virtual void GetXValues(CFunctionImp const& imp, std::vector<double>& xs) const;
  virtual int GetClassID() const = 0;

  bool IsInside(CFunctionImp const& imp, double x) const;

  std::uint32_t GetGeomIndex() const { return m_nGeomIndex; }
  std::vector<std::uint32_t> const& GetIndices() const { return m_vIndices; }

private:
  std::uint32_t m_nGeomIndex;
  std::vector<std::uint32_t> m_vIndices;
};

}  // namespace qarn::math
