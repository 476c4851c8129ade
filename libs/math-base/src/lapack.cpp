/*
 * Forwards each call to LAPACKE with the column-major layout fixed, so matrices need no
 * transposing and INFO comes back unchanged.
 */
#include <math-base/lapack.hpp>

#include <lapacke.h>

namespace qarn::math::lapack {

int dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, double* u, int ldu, double* vt,
           int ldvt, double* work, int lwork) {
  return static_cast<int>(LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work,
                                              lwork));
}

int dgesvdC(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, double* u, int ldu, double* vt,
            int ldvt, double* superb) {
  return static_cast<int>(LAPACKE_dgesvd(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, superb));
}

int dgeevValues(int n, double* a, int lda, double* wr, double* wi, double* work, int lwork) {
  // With both job flags 'N' the eigenvector arrays are not referenced, but LAPACK still requires
  // leading dimensions of at least 1, so one double fills both places.
  double dummy = 0;
  return static_cast<int>(
      LAPACKE_dgeev_work(LAPACK_COL_MAJOR, 'N', 'N', n, a, lda, wr, wi, &dummy, 1, &dummy, 1, work, lwork));
}

}  // namespace qarn::math::lapack
