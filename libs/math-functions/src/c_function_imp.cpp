/*
 * Holds the points, geometry, elements and coefficients of a function and provides default
 * evaluation, numerical derivative and inversion over them. Init fills the containers, after which
 * m_nSearchMode decides whether operator() returns one matching element or sums those that contain
 * x. Derivative and Inverse go through operator(), so they follow a derived class that overrides
 * it. A thread-local cursor shortens repeated searches.
 */
#include <math-functions/c_function_imp.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::math {

namespace {

constexpr double kDerivativeStep = 1e-6;
constexpr double kRelativeTolerance = 1e-10;
// Floor of the inverse's tolerance, so that y = 0 does not demand an exact zero.
constexpr double kAbsoluteToleranceFloor = 1e-12;
constexpr double kFlatDerivative = 1e-18;
constexpr int kMaxNewtonSteps = 999;
constexpr int kMaxHalvings = 10000;

}  // namespace

// Points, geometry and elements are cloned, so the copy shares none of them, and their indices
// stay valid because the order is kept. The search cursor is not copied and starts afresh.
CFunctionImp::CFunctionImp(CFunctionImp const& other)
    : m_nNodes(other.m_nNodes),
      m_nSearchMode(other.m_nSearchMode),
      m_vIntParams(other.m_vIntParams),
      m_vYValues(other.m_vYValues) {
  m_vPoints.reserve(other.m_vPoints.size());
  for (auto const& p : other.m_vPoints) m_vPoints.push_back(p->Copy());
  m_vGeomElems.reserve(other.m_vGeomElems.size());
  for (auto const& g : other.m_vGeomElems) m_vGeomElems.push_back(g->Copy());
  m_vFuncElems.reserve(other.m_vFuncElems.size());
  for (auto const& f : other.m_vFuncElems) m_vFuncElems.push_back(f->Copy());
}

void CFunctionImp::Init(std::vector<double> const& x, std::vector<double> const& y, std::vector<int> const& intParams,
                        int& code) {
  // Stored first so that the Init called next can already read them.
  m_vIntParams = intParams;
  Init(x, y, code);
}

void CFunctionImp::operator()(std::vector<double> const& xs, std::vector<double>& ys) const {
  // ys is not resized: surplus arguments are skipped and surplus entries keep their old values.
  std::size_t const m = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < m; ++i) ys[i] = (*this)(xs[i], 1);
}

double CFunctionImp::operator()(double x, int option) const {
  std::size_t const n = m_vFuncElems.size();
  if (m_nSearchMode != 1) {
    double sum = 0;
    for (auto const& e : m_vFuncElems) {
      if (e->IsInside(*this, x)) sum += (*e)(*this, x, option);
    }
    return sum;
  }
  unsigned& cache = m_tssLastElem.local();
  if (n == 0) return 0.0;
  std::size_t k = cache < n ? cache : 0;
  int wraps = 0;
  while (true) {
    CFuncBaseElem const& e = *m_vFuncElems[k];
    if (e.IsInside(*this, x)) {
      // The next search starts at the element just hit: dense ascending arguments mostly stay in
      // it, and the scan moves on to the following element otherwise. (Starting after the hit
      // would make every repeated hit scan the whole list.)
      cache = static_cast<unsigned>(k);
      return e(*this, x, option);
    }
    if (++k == n) {
      // The second pass covers the elements before the cursor; after it x counts as outside.
      if (++wraps == 2) break;
      k = 0;
    }
  }
  cache = 0;
  return 0.0;
}

double CFunctionImp::Derivative(double x, int option) const {
  return ((*this)(x + kDerivativeStep, option) - (*this)(x - kDerivativeStep, option)) / (2 * kDerivativeStep);
}

void CFunctionImp::Derivative(std::vector<double> const& xs, std::vector<double>& ds) const {
  std::size_t const m = std::min(xs.size(), ds.size());
  for (std::size_t i = 0; i < m; ++i) ds[i] = Derivative(xs[i], 1);
}

void CFunctionImp::Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin,
                           double xmax, std::vector<int>& success, std::vector<double>& residuals) const {
  std::size_t const m = std::min(ys.size(), xs.size());
  success.resize(m);
  residuals.resize(m);
  double from = start;
  for (std::size_t i = 0; i < m; ++i) {
    xs[i] = Inverse(ys[i], from, xmin, xmax, success[i], residuals[i]);
    from = xs[i];
  }
}

double CFunctionImp::Inverse(double y, double start, double xmin, double xmax, int& success, double& residual) const {
  auto f = [this](double v) { return (*this)(v, 1); };
  double r = f(xmin) - y;
  double const rHi = f(xmax) - y;
  // Equal signs at both ends, such as 1 and 3, show no crossing, so the search gives up and
  // returns start. A root exactly at an end makes the product 0 and goes on.
  if (r * rHi > 0) {
    success = 0;
    residual = f(start) - y;
    return start;
  }
  // For y = 100 the tolerance is 1e-8; below |y| = 0.01 the floor applies.
  double const tol = std::max(kRelativeTolerance * std::fabs(y), kAbsoluteToleranceFloor);
  double d = Derivative(start, 1);
  double x = start;
  double b = f(x) - y;
  int k = 0;
  while (true) {
    ++k;
    if (std::fabs(b) <= tol) {
      success = 1;
      residual = b;
      return x;
    }
    bool flat = true;
    // Dividing by a nearly zero slope would throw x far away, so the step is skipped and bisection
    // takes over.
    if (std::fabs(d) > kFlatDerivative) {
      x -= b / d;
      flat = false;
    }
    b = f(x) - y;
    d = Derivative(x, 1);
    // Newton steps are not confined to the bracket, so reaching or passing an end also hands over
    // to bisection, which restarts from the whole bracket.
    if (x <= xmin || x >= xmax || k > kMaxNewtonSteps || flat) break;
  }

  x = (xmin + xmax) / 2;
  double g = f(x) - y;
  for (int halvings = 0; std::fabs(g) > tol && halvings < kMaxHalvings; ++halvings) {
    double const mid = (xmin + xmax) / 2;
    // On the first pass mid equals x by construction, hence the halvings > 0 test.
    if (halvings > 0 && mid == x) break;  // the bracket cannot shrink any further
    x = mid;
    g = f(x) - y;
    // x replaces the end whose residual has the same sign, which keeps the root enclosed. If r is
    // 0, xmin is itself a root and xmax closes in on it.
    if ((g < 0 && r < 0) || (g > 0 && r > 0)) {
      xmin = x;
      r = g;
    } else {
      xmax = x;
    }
  }
  success = std::fabs(g) < tol ? 1 : 0;
  residual = g;
  return x;
}

void CFunctionImp::GetXValues(std::vector<double>& xs) const {
  // Lists the stored points, including mirror nodes added for a Haar hierarchy.
  xs.resize(m_vPoints.size());
  for (std::size_t i = 0; i < m_vPoints.size(); ++i) xs[i] = m_vPoints[i]->X();
}

bool CFunctionImp::IsInsideElement(std::size_t index, double x) const {
  if (index >= m_vFuncElems.size()) return false;
  return m_vFuncElems[index]->IsInside(*this, x);
}

}  // namespace qarn::math
