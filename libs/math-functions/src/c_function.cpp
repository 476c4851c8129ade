/*
 * Gives callers one copyable function object whose mode selects the implementation behind it.
 * build creates that implementation through GetStrategy and lets it initialise itself from x and
 * y; evaluation, derivative, inverse and GetXValues then forward to it. The object is the sole
 * owner of its implementation, and copying clones it. While there is no implementation, the
 * forwarding calls give zeros, cleared flags or an empty list instead of failing.
 */
#include <math-functions/c_function.hpp>

#include <math-functions/c_fixed_element_function.hpp>
#include <math-functions/c_spec1d_element_function.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::math {

CFunction::CFunction(int mode, std::vector<double> const& x, std::vector<double> const& y, int& code) {
  try {
    build(mode, x, y, nullptr);
  } catch (...) {
    // Set before rethrowing because the caller's variable outlives this object, whose construction
    // never completes.
    code = CFunctionError::E_CONSTRUCTION_FAILED;
    throw;
  }
  code = CFunctionError::E_OK;
}

CFunction::CFunction(int mode, std::vector<double> const& x, std::vector<double> const& y,
                     std::vector<int> const& intParams, int& code) {
  try {
    build(mode, x, y, &intParams);
  } catch (...) {
    code = CFunctionError::E_STRATEGY_OR_INIT;
    throw;
  }
  code = CFunctionError::E_OK;
}

CFunction::CFunction(CFunction const& other)
    : m_eError(other.m_eError), m_pImp(other.m_pImp ? other.m_pImp->Copy() : nullptr), m_nMode(other.m_nMode) {}

CFunction& CFunction::operator=(CFunction const& other) {
  if (this == &other) return *this;
  // Cloning before any member changes means that a throwing Copy leaves this object as it was.
  std::unique_ptr<CFunctionImp> copy = other.m_pImp ? other.m_pImp->Copy() : nullptr;
  m_eError = other.m_eError;
  m_nMode = other.m_nMode;
  m_pImp = std::move(copy);
  return *this;
}

CFunction::~CFunction() = default;

// Reads m_nMode, so that must be set first. The earlier implementation is destroyed, which
// invalidates pointers returned before, and the new one has no data until its Init runs. An
// unknown mode throws and leaves no implementation behind.
CFunctionImp* CFunction::GetStrategy() {
  m_pImp.reset();
  switch (m_nMode) {
    case E_MODE_CONST: m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_CONST); break;
    case E_MODE_LINEAR: m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_LINEAR); break;
    case E_MODE_CUBIC_SPLINE:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_CUBIC_SPLINE);
      break;
    case E_MODE_POLYNOM_XALL:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_INT_POLYNOM_XALL);
      break;
    case E_MODE_POLYNOM_XCOPY_EXT:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_INT_POLYNOM_XCOPY_EXT);
      break;
    case E_MODE_REAL_POLYNOM_XDERIV_EXT:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_REAL_POLYNOM_XDERIV_EXT);
      break;
    case E_MODE_FIXED_LINEAR: m_pImp = std::make_unique<CFixedElementFunction>(CFuncBaseElem::E_LINEAR_1D); break;
    case E_MODE_FIXED_HAAR: m_pImp = std::make_unique<CFixedElementFunction>(CFuncBaseElem::E_HAAR_1D); break;
    case E_MODE_POLYNOM_HPC_EXT:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_INT_POLYNOM_HPC_EXT);
      break;
    case E_MODE_AKIMA: m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_AKIMA); break;
    case E_MODE_AKIMA_POS_CONSTRAINED:
      m_pImp = std::make_unique<CSpec1dElementFunction>(CFuncBaseElem::E_SPEC1D_AKIMA_POS_CONSTRAINED);
      break;
    default:
      m_eError = CFunctionError::E_STRATEGY_OR_INIT;
      QARN_THROW(std::runtime_error("Unsupported CFunction strategy."));
  }
  return m_pImp.get();
}

// A null intParams selects the Init without integer parameters, while an empty vector still counts
// as given. E_OK is reached only once Init has returned, since an exception skips it.
void CFunction::build(int mode, std::vector<double> const& x, std::vector<double> const& y,
                      std::vector<int> const* intParams) {
  m_pImp.reset();
  m_nMode = mode;
  CFunctionImp* imp = GetStrategy();
  int code = 0;
  if (intParams) {
    imp->Init(x, y, *intParams, code);
  } else {
    imp->Init(x, y, code);
  }
  m_eError = CFunctionError::E_OK;
}

// The result is 1 whenever the call returns; an exception from build passes through to the caller.
int CFunction::Init(int mode, std::vector<double> const& x, std::vector<double> const& y) {
  build(mode, x, y, nullptr);
  return 1;
}

int CFunction::Init(int mode, std::vector<double> const& x, std::vector<double> const& y,
                    std::vector<int> const& intParams) {
  build(mode, x, y, &intParams);
  return 1;
}

double CFunction::operator()(double x, int option) const { return m_pImp ? (*m_pImp)(x, option) : 0.0; }

double CFunction::Derivative(double x, int option) const { return m_pImp ? m_pImp->Derivative(x, option) : 0.0; }

double CFunction::Inverse(double y, double xmin, double xmax, bool& success, double& residual) const {
  // Starts the search in the middle of the range: 0 to 10 gives 5.
  return Inverse(y, (xmin + xmax) / 2, xmin, xmax, success, residual);
}

double CFunction::Inverse(double y, double start, double xmin, double xmax, bool& success, double& residual) const {
  if (!m_pImp) {
    success = false;
    residual = 0.0;
    return 0.0;
  }
  // The implementation reports through an int reference, to which the caller's bool cannot bind.
  int ok = 0;
  double const x = m_pImp->Inverse(y, start, xmin, xmax, ok, residual);
  success = ok != 0;
  return x;
}

void CFunction::operator()(std::vector<double> const& xs, std::vector<double>& ys) const {
  // Sized beforehand because the batch operator of CFunctionImp fills just the entries ys already
  // has.
  ys.resize(xs.size());
  if (!m_pImp) {
    std::fill(ys.begin(), ys.end(), 0.0);
    return;
  }
  (*m_pImp)(xs, ys);
  // Restores one entry per argument should an implementation have resized ys.
  ys.resize(xs.size());
}

void CFunction::Derivative(std::vector<double> const& xs, std::vector<double>& ds) const {
  // ds is zeroed before xs is read, so the two must be different vectors.
  ds.assign(xs.size(), 0.0);
  if (!m_pImp) return;
  for (std::size_t i = 0; i < xs.size(); ++i) ds[i] = m_pImp->Derivative(xs[i], 1);
}

void CFunction::Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin, double xmax,
                        std::vector<bool>& success, std::vector<double>& residuals) const {
  // xs must be a different vector from ys, whose values would be overwritten here. The size set
  // now also decides how many values CFunctionImp inverts.
  xs.assign(ys.size(), 0.0);
  success.assign(ys.size(), false);
  residuals.assign(ys.size(), 0.0);
  if (!m_pImp) return;
  // vector<bool> cannot hand out int references, so flags are collected here and converted below;
  // entries without a flag stay false.
  std::vector<int> flags;
  m_pImp->Inverse(ys, xs, start, xmin, xmax, flags, residuals);
  xs.resize(ys.size());
  residuals.resize(ys.size());
  for (std::size_t i = 0; i < flags.size() && i < success.size(); ++i) success[i] = flags[i] != 0;
}

void CFunction::Inverse(std::vector<double> const& ys, std::vector<double>& xs, double xmin, double xmax,
                        std::vector<bool>& success, std::vector<double>& residuals) const {
  Inverse(ys, xs, (xmin + xmax) / 2, xmin, xmax, success, residuals);
}

void CFunction::GetXValues(std::vector<double>& xs) const {
  if (!m_pImp) {
    xs.clear();
    return;
  }
  m_pImp->GetXValues(xs);
}

}  // namespace qarn::math
