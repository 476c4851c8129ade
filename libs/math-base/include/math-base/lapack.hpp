#pragma once

namespace qarn::math::lapack {

// The project's thin layer over LAPACK (column-major storage throughout). Each call returns
// LAPACK's INFO: 0 on success, < 0 for an illegal argument, > 0 for a failed convergence.

/// Singular-value decomposition A = U diag(s) V^T of the m x n matrix a (overwritten).
/// lwork = -1 is a workspace query: the optimal size is written to work[0].
int dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, double* u, int ldu, double* vt,
           int ldvt, double* work, int lwork);

/// The same decomposition through LAPACK's C interface, which sizes its own workspace;
/// superb receives min(m, n) - 1 values of the unconverged superdiagonal.
int dgesvdC(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, double* u, int ldu, double* vt,
            int ldvt, double* superb);

/// Eigenvalues (wr + i wi) of the n x n matrix a (overwritten); no eigenvectors.
int dgeevValues(int n, double* a, int lda, double* wr, double* wi, double* work, int lwork);

}  // namespace qarn::math::lapack
