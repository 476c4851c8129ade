/*
 * Interpolates linearly between tabulated nodes. m_nodes finds the interval and calls Interpolate
 * for the value, while Derivative locates the interval itself and returns its slope.
 */
#include <math-functions/c_spec1d_linear_elem.hpp>

namespace qarn::math {

namespace {

// Linear interpolation on interval i of the nodes.
struct Interpolate {
  // Both members are references, so an Interpolate object must not outlive the node vectors.
  std::vector<double> const& x;
  std::vector<double> const& y;
  double operator()(std::size_t i, double v) const {
    // t goes from 0 at x[i] to 1 at x[i + 1]; the strictly ascending nodes keep the divisor above
    // zero. With nodes 0, 1, 2 and values 0, 10, 20, v = 1.5 gives t = 0.5 and the result 15.
    double const t = (v - x[i]) / (x[i + 1] - x[i]);
    return t * y[i + 1] + (1 - t) * y[i];
  }
};

}  // namespace

CSpec1dLinearElem::CSpec1dLinearElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y)
    : CFuncBaseElem(index), m_nodes("CSpec1dLinearElem", x, y) {}

CSpec1dLinearElem& CSpec1dLinearElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  if (other.GetClassID() == kClassId) m_nodes = static_cast<CSpec1dLinearElem const&>(other).m_nodes;
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dLinearElem::Copy() const { return std::make_unique<CSpec1dLinearElem>(*this); }

double CSpec1dLinearElem::operator()(CFunctionImp const&, double x, int) const {
  return m_nodes.value(x, Interpolate{m_nodes.X(), m_nodes.Y()});
}

double CSpec1dLinearElem::Derivative(CFunctionImp const&, double x, int) const {
  std::size_t i = 0;
  // Beyond the nodes the value stays at the end value, hence slope 0. The last node itself already
  // counts as Above, and NaN lands here too.
  if (m_nodes.locate(x, i) != detail::Where::Inside) return 0.0;
  std::vector<double> const& xs = m_nodes.X();
  std::vector<double> const& ys = m_nodes.Y();
  return (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
}

void CSpec1dLinearElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                   int) const {
  m_nodes.values(xs, ys, Interpolate{m_nodes.X(), m_nodes.Y()});
}

void CSpec1dLinearElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_nodes.X(); }

}  // namespace qarn::math
