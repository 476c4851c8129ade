/*
 * Runs a one-dimensional function through a single element that covers the whole range. Init
 * builds two end points, one geometric element and the function element selected by m_eElemType.
 * Evaluation, derivative, inversion and node queries then fetch that element through element() and
 * pass *this along, which gives it access to the function's geometry. They need a successful Init
 * first, because element() throws while m_vFuncElems is empty.
 */
#include <math-functions/c_spec1d_element_function.hpp>

#include <math-functions/c_geom_point1d.hpp>
#include <math-functions/c_spec1d_akima_elem.hpp>
#include <math-functions/c_spec1d_akima_pos_constrained_elem.hpp>
#include <math-functions/c_spec1d_const_elem.hpp>
#include <math-functions/c_spec1d_cubic_spline_elem.hpp>
#include <math-functions/c_spec1d_elem.hpp>
#include <math-functions/c_spec1d_int_polynom_elem_hpc_ext.hpp>
#include <math-functions/c_spec1d_int_polynom_elem_x_all.hpp>
#include <math-functions/c_spec1d_int_polynom_elem_x_copy_ext.hpp>
#include <math-functions/c_spec1d_linear_elem.hpp>
#include <math-functions/c_spec1d_real_polynom_elem_x_deriv_ext.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::math {

std::unique_ptr<CFunctionImp> CSpec1dElementFunction::Copy() const {
  return std::make_unique<CSpec1dElementFunction>(*this);
}

void CSpec1dElementFunction::Init(std::vector<double> const& x, std::vector<double> const& y, int&) {
  // Counts all entries of x, although m_vPoints receives just the first and last: x {2, 3, 9}
  // gives a count of 3 but the points 2 and 9.
  m_nNodes = x.size();
  InitSpec1dElem(x, y);
}

void CSpec1dElementFunction::InitSpec1dElem(std::vector<double> const& x, std::vector<double> const& y) {
  // Tested before anything is cleared, so empty input leaves the earlier elements in place;
  // x.front() and x.back() below depend on it.
  if (x.empty()) QARN_THROW(std::invalid_argument("not initialized correctly, MakeEmptyContainer"));
  // A repeated initialisation rebuilds the function from scratch.
  m_vPoints.clear();
  m_vGeomElems.clear();
  m_vFuncElems.clear();
  m_nSearchMode = 1;
  m_vPoints.push_back(std::make_unique<CGeomPoint1d>(x.front()));
  m_vPoints.push_back(std::make_unique<CGeomPoint1d>(x.back()));
  m_vGeomElems.push_back(std::make_unique<CSpec1dElem>());
  // The vector was cleared and given one entry above, so index is 0.
  std::uint32_t const index = static_cast<std::uint32_t>(m_vGeomElems.size() - 1);

  // An element constructor may throw on bad input. The element is stored after the switch, so
  // m_vFuncElems then stays empty and later calls fail in element() instead of using stale data.
  std::unique_ptr<CFuncBaseElem> elem;
  switch (m_eElemType) {
    case CFuncBaseElem::E_SPEC1D_CONST: elem = std::make_unique<CSpec1dConstElem>(index, x, y); break;
    case CFuncBaseElem::E_SPEC1D_CUBIC_SPLINE: elem = std::make_unique<CSpec1dCubicSplineElem>(index, x, y); break;
    // This kind takes no x, since its polynomial has no range; x still supplies the end points.
    case CFuncBaseElem::E_SPEC1D_INT_POLYNOM_XALL: elem = std::make_unique<CSpec1dIntPolynomElemXAll>(index, y); break;
    case CFuncBaseElem::E_SPEC1D_INT_POLYNOM_XCOPY_EXT:
      elem = std::make_unique<CSpec1dIntPolynomElemXCopyExt>(index, x, y);
      break;
    case CFuncBaseElem::E_SPEC1D_REAL_POLYNOM_XDERIV_EXT: {
      double offset = 0.0;
      double step = 1.0;
      std::vector<int> const& p = m_vIntParams;
      // The parameters are two fractions, p[0]/p[1] for the offset and p[2]/p[3] for the step: {0,
      // 1, 1, 2} gives 0 and 0.5. The casts prevent integer division from turning 1/2 into 0. A
      // denominator of zero or less selects the default, as do fewer than four parameters.
      if (p.size() >= 4) {
        offset = p[1] > 0 ? static_cast<double>(p[0]) / p[1] : 0.0;
        step = p[3] > 0 ? static_cast<double>(p[2]) / p[3] : 1.0;
      }
      elem = std::make_unique<CSpec1dRealPolynomElemXDerivExt>(index, x, y, offset, step);
      break;
    }
    case CFuncBaseElem::E_SPEC1D_INT_POLYNOM_HPC_EXT:
      elem = std::make_unique<CSpec1dIntPolynomElemHPCExt>(index, x, y);
      break;
    case CFuncBaseElem::E_SPEC1D_AKIMA: elem = std::make_unique<CSpec1dAkimaElem>(index, x, y); break;
    case CFuncBaseElem::E_SPEC1D_AKIMA_POS_CONSTRAINED:
      elem = std::make_unique<CSpec1dAkimaPosConstrainedElem>(index, x, y);
      break;
    // An element type without a case of its own becomes linear interpolation rather than an error.
    default: elem = std::make_unique<CSpec1dLinearElem>(index, x, y); break;
  }
  m_vFuncElems.push_back(std::move(elem));
  m_vYValues = y;
}

CFuncBaseElem const& CSpec1dElementFunction::element() const {
  if (m_vFuncElems.empty()) QARN_THROW(std::invalid_argument("not initialized correctly, m_vFuncElems empty"));
  return *m_vFuncElems.front();
}

void CSpec1dElementFunction::operator()(std::vector<double> const& xs, std::vector<double>& ys) const {
  // The vector form has no option parameter and passes 1 to the element.
  element()(*this, xs, ys, 1);
}

double CSpec1dElementFunction::operator()(double x, int option) const { return element()(*this, x, option); }

double CSpec1dElementFunction::Derivative(double x, int option) const {
  return element().Derivative(*this, x, option);
}

void CSpec1dElementFunction::Inverse(std::vector<double> const& ys, std::vector<double>& xs, double start, double xmin,
                                     double xmax, std::vector<int>& success, std::vector<double>& residuals) const {
  element().Inverse(*this, ys, xs, start, xmin, xmax, success, residuals, 1);
}

double CSpec1dElementFunction::Inverse(double y, double start, double xmin, double xmax, int& success,
                                       double& residual) const {
  return element().Inverse(*this, y, start, xmin, xmax, success, residual, 1);
}

void CSpec1dElementFunction::GetXValues(std::vector<double>& xs) const { element().GetXValues(*this, xs); }

}  // namespace qarn::math
