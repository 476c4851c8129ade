#pragma once

#include <math-functions/c_func_base_elem.hpp>
#include <math-functions/c_function_imp.hpp>
#include <math-functions/thread_slot.hpp>

#include <vector>

namespace qarn::math {

/// Strategy with one element per node interval: a list of linear (type 3) or constant (type 1)
/// pieces, or (type 2) a Haar wavelet expansion of the nodes over a hierarchy of interval levels
/// plus one constant scaling element. Derivative and inverse are the numeric defaults.
class CFixedElementFunction : public CFunctionImp {
public:
  static constexpr int kClassId = 2;

  /// Per-thread search state.
  struct ThreadLocalData {
    unsigned currentElement = 0;
    int initialised = 0;
    std::vector<unsigned> levelCache;
  };

  explicit CFixedElementFunction(CFuncBaseElem::E_FuncElemType type) : m_eElemType(type) {}
  CFixedElementFunction(CFixedElementFunction const&) = default;

  std::unique_ptr<CFunctionImp> Copy() const override;
  using CFunctionImp::Init;
  /// Type 2 builds the hierarchy (at least two nodes), other types the list (at least two
  /// strictly ascending nodes). Throws std::invalid_argument for bad nodes or too few values.
  void Init(std::vector<double> const& x, std::vector<double> const& y, int& code) override;
  double operator()(double x, int option) const override;
  int GetClassID() const override { return kClassId; }

  CFuncBaseElem::E_FuncElemType ElementType() const { return m_eElemType; }
  std::vector<unsigned> const& LevelStarts() const { return m_vLevelStarts; }

private:
  void InitListOfElem(std::vector<double> const& x, std::vector<double> const& y);
  void InitHierarchyElem(std::vector<double> const& x, std::vector<double> const& y);
  double evaluateList(double x, int option) const;
  double evaluateHierarchy(double x, int option) const;

  CFuncBaseElem::E_FuncElemType m_eElemType;
  std::vector<unsigned> m_vLevelStarts;
  detail::ThreadSlot<ThreadLocalData> m_tssData;
};

}  // namespace qarn::math
