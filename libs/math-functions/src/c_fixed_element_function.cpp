/*
 * Builds a function from elements over the given nodes and evaluates it, either as a list of
 * constant or linear pieces or as a Haar hierarchy. Init discards the previous contents and
 * refills points, bars, elements and coefficients; these refer to each other by index, so they
 * must be appended in step. Evaluation returns the one matching piece of a list, or the sum of one
 * element per level of a hierarchy. Thread-local cursors remember the last hits to shorten the
 * next search.
 */
#include <math-functions/c_fixed_element_function.hpp>

#include <math-functions/c_bar1d_elem.hpp>
#include <math-functions/c_const1d_elem.hpp>
#include <math-functions/c_geom_point1d.hpp>
#include <math-functions/c_haar1d_elem.hpp>
#include <math-functions/c_linear1d_elem.hpp>

#include "node_checks.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::math {

std::unique_ptr<CFunctionImp> CFixedElementFunction::Copy() const {
  return std::make_unique<CFixedElementFunction>(*this);
}

void CFixedElementFunction::Init(std::vector<double> const& x, std::vector<double> const& y, int&) {
  m_nNodes = x.size();
  m_vPoints.clear();
  m_vGeomElems.clear();
  m_vFuncElems.clear();
  m_vYValues.clear();
  m_vLevelStarts.clear();
  if (m_eElemType == CFuncBaseElem::E_HAAR_1D) {
    InitHierarchyElem(x, y);
  } else {
    InitListOfElem(x, y);
  }
}

void CFixedElementFunction::InitListOfElem(std::vector<double> const& x, std::vector<double> const& y) {
  detail::checkTabulatedNodes("CFixedElementFunction", x, y);
  // 1 makes the evaluation in CFunctionImp return the first matching element instead of a sum.
  m_nSearchMode = 1;
  for (double v : x) m_vPoints.push_back(std::make_unique<CGeomPoint1d>(v));
  m_vYValues = y;
  for (std::uint32_t i = 0; i + 1 < x.size(); ++i) {
    m_vGeomElems.push_back(std::make_unique<CBar1dElem>(i, i + 1));
    // n nodes give n - 1 elements. A constant piece takes the value of its left node, so the last
    // y goes unused by that type.
    if (m_eElemType == CFuncBaseElem::E_CONST_1D) {
      m_vFuncElems.push_back(std::make_unique<CConst1dElem>(i, i));
    } else {
      m_vFuncElems.push_back(std::make_unique<CLinear1dElem>(i, i, i + 1));
    }
  }
}

void CFixedElementFunction::InitHierarchyElem(std::vector<double> const& x, std::vector<double> const& y) {
  std::size_t const n = x.size();
  if (n < 2) QARN_THROW(std::invalid_argument("CFixedElementFunction: a Haar hierarchy needs at least two nodes"));
  if (y.size() < n) {
    QARN_THROW(std::invalid_argument("CFixedElementFunction: " + std::to_string(y.size()) + " values for " +
                                     std::to_string(n) + " nodes"));
  }
  if (n - 1 > (std::size_t{1} << 30)) QARN_THROW(std::invalid_argument("CFixedElementFunction: too many nodes"));
  // Finds the smallest k with 2^k >= n - 1, so that bars can be halved evenly down to one step:
  // four nodes give k = 2, top = 4 and d = 5.
  unsigned k = 0;
  while ((std::size_t{1} << k) < n - 1) ++k;
  std::size_t const top = std::size_t{1} << k;
  std::size_t const d = top + 1;

  // Pad to 2^k + 1 nodes with mirror images about the last node.
  std::vector<double> xp(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<double> yp(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t j = n; j < d; ++j) {
    // For n = 4 the one added node is 2 * x[3] - x[2] with the value y[2]. As top < 2 * (n - 1),
    // the mirrored index stays at 1 or above.
    xp.push_back(2 * x[n - 1] - x[2 * n - 2 - j]);
    yp.push_back(y[2 * n - 2 - j]);
  }
  // The points, and further down each bar, must be stored before FuncValues runs, since it looks
  // them up through *this.
  for (double v : xp) m_vPoints.push_back(std::make_unique<CGeomPoint1d>(v));

  m_nSearchMode = 0;
  std::uint32_t h = 0;
  for (std::size_t w = top; w >= 1; w /= 2) {
    // For top = 4 the Haar levels start at 0, 1 and 3, and the scaling element follows at 7.
    m_vLevelStarts.push_back(static_cast<unsigned>(m_vFuncElems.size()));
    ++m_nSearchMode;
    for (std::size_t J = 0; J + w <= top; J += w) {
      auto const js = static_cast<std::uint32_t>(J);
      auto const je = static_cast<std::uint32_t>(J + w);
      if (w == 1) {
        m_vGeomElems.push_back(std::make_unique<CBar1dElem>(js, je));
      } else {
        m_vGeomElems.push_back(std::make_unique<CBar1dElem>(js, je, static_cast<std::uint32_t>(J + w / 2)));
      }
      auto elem = std::make_unique<CHaar1dElem>(static_cast<std::uint32_t>(m_vGeomElems.size() - 1), h);
      double c = 0;
      // Each step counts as 1 whatever its dx, with one sample in the centre of either half. For
      // two nodes with y = 0 and 4, the samples 1 and 3 give c = -1; the scaling coefficient is 2,
      // so evaluation returns 1 on the left half and 3 on the right.
      for (std::size_t j = J + 1; j <= J + w; ++j) {
        double const dx = xp[j] - xp[j - 1];
        double const dy = yp[j] - yp[j - 1];
        double const xa = xp[j - 1] + 0.25 * dx, ya = yp[j - 1] + 0.25 * dy;
        double const xb = xp[j - 1] + 0.75 * dx, yb = yp[j - 1] + 0.75 * dy;
        c += 0.5 * (ya * elem->FuncValues(*this, xa, 1)[0] + yb * elem->FuncValues(*this, xb, 1)[0]);
      }
      m_vYValues.push_back(c);
      m_vFuncElems.push_back(std::move(elem));
      ++h;
    }
    if (w == 1) break;
  }

  ++m_nSearchMode;
  m_vLevelStarts.push_back(static_cast<unsigned>(m_vFuncElems.size()));
  m_vGeomElems.push_back(std::make_unique<CBar1dElem>(0u, static_cast<std::uint32_t>(top)));
  auto scaling = std::make_unique<CConst1dElem>(static_cast<std::uint32_t>(m_vGeomElems.size() - 1), h);
  double s = 0;
  for (std::size_t j = 1; j <= top; ++j) s += 0.5 * (yp[j - 1] + yp[j]);
  m_vYValues.push_back(s * scaling->FuncValues(*this)[0]);
  m_vFuncElems.push_back(std::move(scaling));
}

double CFixedElementFunction::operator()(double x, int option) const {
  return m_eElemType == CFuncBaseElem::E_HAAR_1D ? evaluateHierarchy(x, option) : evaluateList(x, option);
}

double CFixedElementFunction::evaluateList(double x, int option) const {
  std::size_t const n = m_vFuncElems.size();
  ThreadLocalData& data = m_tssData.local();
  if (n == 0) return 0.0;
  std::size_t k = data.currentElement < n ? data.currentElement : 0;
  // The first pass may start in the middle, so a second one from 0 is needed before x counts as
  // outside, which yields 0.
  for (int wraps = 0;;) {
    if (m_vFuncElems[k]->IsInside(*this, x)) {
      data.currentElement = static_cast<unsigned>(k);  // resume at the hit (see CFunctionImp)
      return (*m_vFuncElems[k])(*this, x, option);
    }
    if (++k == n) {
      if (++wraps == 2) break;
      k = 0;
    }
  }
  data.currentElement = 0;
  return 0.0;
}

double CFixedElementFunction::evaluateHierarchy(double x, int option) const {
  std::size_t const levels = m_vLevelStarts.size();
  if (levels == 0) return 0.0;
  ThreadLocalData& data = m_tssData.local();
  if (!data.initialised || data.levelCache.size() != levels) {
    data.levelCache.assign(m_vLevelStarts.begin(), m_vLevelStarts.end());
    data.initialised = 1;
  }
  double sum = 0;
  for (std::size_t lv = levels; lv-- > 0;) {
    std::size_t const first = m_vLevelStarts[lv];
    std::size_t const end = lv + 1 < levels ? m_vLevelStarts[lv + 1] : m_vFuncElems.size();
    if (end <= first) continue;
    std::size_t k = data.levelCache[lv];
    if (k < first || k >= end) k = first;
    for (int wraps = 0;;) {
      // Stopping at one hit per level keeps a node shared by two bars from being counted twice.
      if (IsInsideElement(k, x)) {
        sum += (*m_vFuncElems[k])(*this, x, option);
        data.levelCache[lv] = static_cast<unsigned>(k);
        break;
      }
      if (++k == end) {
        if (++wraps == 2) break;
        k = first;
      }
    }
  }
  return sum;
}

}  // namespace qarn::math
