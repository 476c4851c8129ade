/*
 * Multiplies two arrays of complex numbers element by element, with real and imaginary parts held
 * in separate vectors. One overload overwrites its first operand, the other fills result vectors
 * supplied by the caller. Both check the sizes before they write a value, so a mismatch throws
 * with the data unchanged.
 */
#include <chemicaltools/isotopepatterns/complex_multiplication.hpp>

#include <qarn/diag/throw.hpp>

#include <cstddef>
#include <stdexcept>

namespace qarn::math {

namespace {

template <class T>
void checkOperands(std::vector<T> const& re, std::vector<T> const& im, std::vector<T> const& mre,
                   std::vector<T> const& mim) {
  if (re.size() != im.size()) {
    QARN_THROW(std::runtime_error("compexMultiplication: real values vector size does not match imag values vector size."));
  }
  if (mre.size() != mim.size()) {
    QARN_THROW(std::runtime_error(
        "compexMultiplication: real multiplier vector size does not match imag multiplier vector size."));
  }
  if (mre.size() != re.size()) {
    QARN_THROW(std::runtime_error(
        "compexMultiplication: real multiplier vector size does not match real values vector size."));
  }
}

}  // namespace

template <class T>
void complexMultiplication(std::vector<T>& re, std::vector<T>& im, std::vector<T> const& mre,
                           std::vector<T> const& mim) {
  checkOperands(re, im, mre, mim);
  for (std::size_t i = 0; i < re.size(); ++i) {
    // Both parts are computed before either is stored: (1 + 2i)(3 + 4i) gives -5 and 10, whereas
    // storing -5 in re[i] first would turn the second part into -14.
    T const r = re[i] * mre[i] - im[i] * mim[i];
    T const j = re[i] * mim[i] + im[i] * mre[i];
    re[i] = r;
    im[i] = j;
  }
}

template <class T>
void complexMultiplication(std::vector<T> const& re, std::vector<T> const& im, std::vector<T> const& mre,
                           std::vector<T> const& mim, std::vector<T>& rre, std::vector<T>& rim) {
  checkOperands(re, im, mre, mim);
  // The caller has to size the result vectors beforehand; they are not resized here.
  if (rre.size() != re.size()) {
    QARN_THROW(std::runtime_error("compexMultiplication: real result vector size does not match real values vector size."));
  }
  if (rre.size() != rim.size()) {
    QARN_THROW(std::runtime_error("compexMultiplication: real result vector size does not match imag result vector size."));
  }
  for (std::size_t i = 0; i < re.size(); ++i) {
    // rre must not be one of the operand vectors, since this store would change what the next line
    // reads.
    rre[i] = re[i] * mre[i] - im[i] * mim[i];
    rim[i] = re[i] * mim[i] + im[i] * mre[i];
  }
}

// The template bodies are defined in this source file, so another element type needs its own pair
// of instantiations here to link.
template void complexMultiplication<double>(std::vector<double>&, std::vector<double>&, std::vector<double> const&,
                                            std::vector<double> const&);
template void complexMultiplication<double>(std::vector<double> const&, std::vector<double> const&,
                                            std::vector<double> const&, std::vector<double> const&,
                                            std::vector<double>&, std::vector<double>&);

}  // namespace qarn::math
