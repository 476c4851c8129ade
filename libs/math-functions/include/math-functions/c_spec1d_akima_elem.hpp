#pragma once

#include <math-functions/c_akima.hpp>
#include <math-functions/c_func_base_elem.hpp>

namespace qarn::math {

/// Akima / Hermite interpolation through n nodes; y holds n values, n slopes and optionally a
/// lower bound (default: the smallest positive normal double). Results never fall below it.
class CSpec1dAkimaElem : public CFuncBaseElem {
public:
  static constexpr int kClassId = E_SPEC1D_AKIMA;

  /// Throws std::invalid_argument unless y has 2n or 2n + 1 entries.
  CSpec1dAkimaElem(std::uint32_t index, std::vector<double> const& x, std::vector<double> const& y);
  CSpec1dAkimaElem(CSpec1dAkimaElem const&) = default;

  CSpec1dAkimaElem& operator=(CFuncBaseElem const& other) override;
  std::unique_ptr<CFuncBaseElem> Copy() const override;
  double operator()(CFunctionImp const& imp, double x, int option) const override;
  void operator()(CFunctionImp const& imp, std::vector<double> const& xs, std::vector<double>& ys,
                  int option) const override;
  void GetXValues(CFunctionImp const& imp, std::vector<double>& xs) const override;
  int GetClassID() const override { return kClassId; }

  double LowerBound() const { return m_dLowerBound; }

protected:
  /// Clamp flag handed to the interpolation: 0 here, 1 for the positivity-constrained kind.
  virtual int constraint() const { return 0; }

private:
  double m_dLowerBound;
  std::vector<double> m_vX;
  std::vector<double> m_vY;
  std::vector<double> m_vD;
  CAkima m_akima;
};

}  // namespace qarn::math
