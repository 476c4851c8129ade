/*
 * Supplies the generic behaviour of an element on top of its scalar operator(): batch evaluation,
 * numerical derivative, inversion through rootSearch and access to its geometry. The base part
 * holds just indices; the CFunctionImp passed to the calls owns the geometry they point into, so
 * an element must be used with the function it was built for.
 */
#include <math-functions/c_func_base_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <math-functions/root_search.hpp>

#include <cmath>

namespace qarn::math {

namespace {

constexpr double kDerivativeStep = 1e-6;

}  // namespace

CFuncBaseElem& CFuncBaseElem::operator=(CFuncBaseElem const& other) {
  if (this != &other) {
    m_nGeomIndex = other.m_nGeomIndex;
    m_vIndices = other.m_vIndices;
  }
  return *this;
}

// Central difference, so the operator is evaluated 1e-6 to either side of x, not at x itself.
double CFuncBaseElem::Derivative(CFunctionImp const& imp, double x, int option) const {
  return ((*this)(imp, x + kDerivativeStep, option) - (*this)(imp, x - kDerivativeStep, option)) /
         (2 * kDerivativeStep);
}

void CFuncBaseElem::operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                               int option) const {
  ys.resize(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = (*this)(imp, xs[i], option);
}

void CFuncBaseElem::Inverse(CFunctionImp const& imp, std::vector<double> const& ys, std::vector<double>& xs,
                            double start, double xmin, double xmax, std::vector<int>& success,
                            std::vector<double>& residuals, int option) const {
  xs.resize(ys.size());
  success.resize(ys.size());
  residuals.resize(ys.size());
  double from = start;
  // Each search starts from the previous result, found or not, which suits ys that change
  // gradually; the order of ys can therefore influence the results.
  for (std::size_t i = 0; i < ys.size(); ++i) {
    xs[i] = Inverse(imp, ys[i], from, xmin, xmax, success[i], residuals[i], option);
    from = xs[i];
  }
}

double CFuncBaseElem::Inverse(CFunctionImp const& imp, double y, double start, double xmin, double xmax, int& success,
                              double& residual, int option) const {
  bool ok = false;
  double const x = rootSearch([&](double v) { return (*this)(imp, v, option); },
                              [&](double v) { return Derivative(imp, v, option); }, y, start, xmin, xmax, ok, residual);
  success = ok ? 1 : 0;
  return x;
}

void CFuncBaseElem::GetXValues(CFunctionImp const& imp, std::vector<double>& xs) const {
  // at() throws std::out_of_range if the index refers to no stored geometry.
  CGeomBaseElem const& geom = *imp.GeomElems().at(m_nGeomIndex);
  xs.resize(geom.Size());
  for (unsigned i = 0; i < geom.Size(); ++i) xs[i] = imp.X(geom.GetNode(i));
}

bool CFuncBaseElem::IsInside(CFunctionImp const& imp, double x) const {
  return imp.GeomElems()[m_nGeomIndex]->IsInside(imp, x);
}

}  // namespace qarn::math
