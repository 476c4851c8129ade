#pragma once

#include <math-functions/c_function_error.hpp>
#include <math-functions/c_function_imp.hpp>

#include <memory>
#include <vector>

namespace qarn::math {

/// A real function of one real variable built from nodes and function elements chosen by a mode;
/// value, derivative and inverse for single values and vectors. Value semantics (deep copies).
/// After initialisation it may be evaluated, differentiated and inverted from several threads
/// at once; construction, Init, GetStrategy and assignment need exclusive access.
class CFunction {
public:
  enum E_FunctionMode : int {
    E_MODE_NONE = 0,
    E_MODE_CONST = 1,                  ///< step function over nodes
    E_MODE_LINEAR = 2,                 ///< linear interpolation
    E_MODE_CUBIC_SPLINE = 3,           ///< y: n values, then n second derivatives
    E_MODE_POLYNOM_XALL = 4,           ///< y: coefficients; a polynomial everywhere
    E_MODE_POLYNOM_XCOPY_EXT = 5,      ///< x: range; identity outside it
    E_MODE_REAL_POLYNOM_XDERIV_EXT = 6,///< x: range; tangent continuation; optional exponent parameters
    E_MODE_FIXED_LINEAR = 7,           ///< one linear piece per node interval
    E_MODE_FIXED_HAAR = 8,             ///< Haar wavelet hierarchy
    E_MODE_POLYNOM_HPC_EXT = 9,        ///< x: range and decay constant; fading correction outside
    E_MODE_AKIMA = 10,                 ///< y: n values, n slopes, optional lower bound
    E_MODE_AKIMA_POS_CONSTRAINED = 11, ///< as mode 10, segments clamped from below
  };

  /// No implementation: evaluation gives 0.
  CFunction() = default;
  /// Builds the function; on failure sets code to 2101 and rethrows the failure.
  CFunction(int mode, std::vector<double> const& x, std::vector<double> const& y, int& code);
  /// The same with integer parameters; on failure sets code to 2100 and rethrows.
  CFunction(int mode, std::vector<double> const& x, std::vector<double> const& y, std::vector<int> const& intParams,
            int& code);
  CFunction(CFunction const& other);
  CFunction& operator=(CFunction const& other);
  virtual ~CFunction();

  /// Rebuilds the function in `mode`; returns 1. Failures throw (unsupported mode:
  /// std::runtime_error "Unsupported CFunction strategy."; bad nodes: std::invalid_argument).
  int Init(int mode, std::vector<double> const& x, std::vector<double> const& y);
  int Init(int mode, std::vector<double> const& x, std::vector<double> const& y, std::vector<int> const& intParams);

  double operator()(double x, int option = 1) const;
  double Derivative(double x, int option = 1) const;
  /// Solves f(x) = y in [xmin, xmax] from the midpoint.
  double Inverse(double y, double xmin, double xmax, bool& success, double& residual) const;
  double Inverse(double y, double start, double xmin, double xmax, bool& success, double& residual) const;

  void operator()(std::vector<double> const& xs, std::vector<double>& ys) const;
  void Derivative(std::vector<double> const& xs, std::vector<double>& ds) const;
  void Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin, double xmax,
               std::vector<bool>& success, std::vector<double>& residuals) const;
  void Inverse(std::vector<double> const& ys, std::vector<double>& xs, double xmin, double xmax,
               std::vector<bool>& success, std::vector<double>& residuals) const;

  void GetXValues(std::vector<double>& xs) const;

  /// Installs a fresh, uninitialised strategy for the stored mode and returns it.
  CFunctionImp* GetStrategy();
  CFunctionError::code Get_Error() const { return m_eError; }
  int GetMode() const { return m_nMode; }

private:
  void build(int mode, std::vector<double> const& x, std::vector<double> const& y, std::vector<int> const* intParams);

  CFunctionError::code m_eError = CFunctionError::E_OK;
  std::unique_ptr<CFunctionImp> m_pImp;
  int m_nMode = E_MODE_NONE;
};

}  // namespace qarn::math
