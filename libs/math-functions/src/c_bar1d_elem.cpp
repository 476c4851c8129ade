/*
 * Bar between two nodes, held as indices and resolved to coordinates through the CFunctionImp.
 */
#include <math-functions/c_bar1d_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <cmath>

namespace qarn::math {

bool CBar1dElem::IsInside(CFunctionImp const& imp, double x) const {
  double const xs = imp.X(m_vNodes[0]);
  double const xe = imp.X(m_vNodes[1]);
  if (xs - kTolerance <= x && x <= xe + kTolerance) return true;
  // Accepts bars whose coordinates run downwards, without the tolerance.
  return xe <= x && x <= xs;
}

double CBar1dElem::Area(CFunctionImp const& imp) const { return std::fabs(imp.X(m_vNodes[1]) - imp.X(m_vNodes[0])); }

// Width in index steps, not in x: nodes 2 and 6 give 4 whatever their spacing.
double CBar1dElem::PointArea(CFunctionImp const&) const {
  return static_cast<double>(m_vNodes[1]) - static_cast<double>(m_vNodes[0]);
}

CBar1dElem& CBar1dElem::operator=(CGeomBaseElem const& other) {
  // An element of another class leaves the nodes unchanged.
  if (this != &other && other.GetClassID() == kClassId) m_vNodes = static_cast<CBar1dElem const&>(other).m_vNodes;
  return *this;
}

}  // namespace qarn::math
