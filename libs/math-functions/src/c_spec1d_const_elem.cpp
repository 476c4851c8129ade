/*
 * Evaluates a step function over tabulated nodes: m_nodes finds the interval that holds x, and the
 * lambda returns the value at its lower node. With nodes 0, 1, 2 and values 0, 10, 20, x = 1.5
 * gives 10. The element works from its own nodes, so the CFunctionImp argument is ignored.
 */
#include <math-functions/c_spec1d_const_elem.hpp>

namespace qarn::math {

CSpec1dConstElem::CSpec1dConstElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y)
    : CFuncBaseElem(index), m_nodes("CSpec1dConstElem", x, y) {}

CSpec1dConstElem& CSpec1dConstElem::operator=(CFuncBaseElem const& other) {
  if (this == &other) return *this;
  CFuncBaseElem::operator=(other);
  // An element of another kind hands over its base part alone; the id check is also what makes the
  // static_cast valid.
  if (other.GetClassID() == kClassId) m_nodes = static_cast<CSpec1dConstElem const&>(other).m_nodes;
  return *this;
}

std::unique_ptr<CFuncBaseElem> CSpec1dConstElem::Copy() const { return std::make_unique<CSpec1dConstElem>(*this); }

double CSpec1dConstElem::operator()(CFunctionImp const&, double x, int) const {
  std::vector<double> const& y = m_nodes.Y();
  return m_nodes.value(x, [&y](std::size_t i, double) { return y[i]; });
}

double CSpec1dConstElem::Derivative(CFunctionImp const&, double, int) const { return 0.0; }

// The vector form gives the same values as the scalar form, also at and beyond the last node.
void CSpec1dConstElem::operator()(CFunctionImp const&, std::vector<double> const& xs, std::vector<double>& ys,
                                  int) const {
  std::vector<double> const& y = m_nodes.Y();
  m_nodes.values(xs, ys, [&y](std::size_t i, double) { return y[i]; });
}

void CSpec1dConstElem::GetXValues(CFunctionImp const&, std::vector<double>& xs) const { xs = m_nodes.X(); }

}  // namespace qarn::math
