#pragma once
// The matrix helpers of the Kalman smoother, on fixed 9x9 matrices of doubles held by value.
//
// Dimensions are given as highest indexes (0-based), so a 1x9 row vector is row 0 of a matrix
// with RowsHigh 0; its other rows are never read. Every helper reads its operands completely
// before writing the result, so the result may be one of the operands. The summation order
// inside a product is k = 0..InnerHigh: smoothed files are compared between program versions,
// so these helpers must give the same bits every time.
//
// Terms whose factor is exactly 0 are skipped: adding a zero product leaves a sum unchanged, and
// the smoother's matrices are mostly zeros (the transition is the identity plus six entries, the
// covariances have three independent 3x3 blocks), which makes a filter step several times
// cheaper.
#include <array>
#include <cmath>

using TKalmanMatrix = std::array<std::array<double, 9>, 9>;

inline constexpr TKalmanMatrix KalmanZero()
{
    return TKalmanMatrix{};
}

inline constexpr TKalmanMatrix KalmanIdentity()
{
    TKalmanMatrix m{};
    for (int i = 0; i < 9; ++i)
        m[i][i] = 1.0;
    return m;
}

// Result = Left . Right.
inline void MatrixMultiply(const TKalmanMatrix &left, const TKalmanMatrix &right,
                           TKalmanMatrix &result, int rowsHigh, int innerHigh, int colsHigh)
{
    TKalmanMatrix out; // only the result's region is used
    for (int i = 0; i <= rowsHigh; ++i) {
        for (int j = 0; j <= colsHigh; ++j)
            out[i][j] = 0.0;
        for (int k = 0; k <= innerHigh; ++k) {
            const double a = left[i][k];
            if (a == 0.0)
                continue;
            for (int j = 0; j <= colsHigh; ++j)
                out[i][j] += a * right[k][j];
        }
    }
    for (int i = 0; i <= rowsHigh; ++i)
        for (int j = 0; j <= colsHigh; ++j)
            result[i][j] = out[i][j];
}

// Result = Left^T . Right; Result has LeftColsHigh + 1 rows.
inline void MatrixTransposeMultiply(const TKalmanMatrix &left, const TKalmanMatrix &right,
                                    TKalmanMatrix &result, int leftRowsHigh, int leftColsHigh,
                                    int colsHigh)
{
    TKalmanMatrix out;
    for (int i = 0; i <= leftColsHigh; ++i) {
        for (int j = 0; j <= colsHigh; ++j)
            out[i][j] = 0.0;
        for (int k = 0; k <= leftRowsHigh; ++k) {
            const double a = left[k][i];
            if (a == 0.0)
                continue;
            for (int j = 0; j <= colsHigh; ++j)
                out[i][j] += a * right[k][j];
        }
    }
    for (int i = 0; i <= leftColsHigh; ++i)
        for (int j = 0; j <= colsHigh; ++j)
            result[i][j] = out[i][j];
}

inline void MatrixAdd(const TKalmanMatrix &left, const TKalmanMatrix &right, TKalmanMatrix &result,
                      int rowsHigh, int colsHigh)
{
    for (int i = 0; i <= rowsHigh; ++i)
        for (int j = 0; j <= colsHigh; ++j)
            result[i][j] = left[i][j] + right[i][j];
}

inline void MatrixSubtract(const TKalmanMatrix &left, const TKalmanMatrix &right,
                           TKalmanMatrix &result, int rowsHigh, int colsHigh)
{
    for (int i = 0; i <= rowsHigh; ++i)
        for (int j = 0; j <= colsHigh; ++j)
            result[i][j] = left[i][j] - right[i][j];
}

// Inverts the (High+1)x(High+1) matrix in place by Gauss-Jordan elimination on the diagonal:
// each step takes the free row with the largest diagonal magnitude (a later row wins a tie),
// saves and clears its column, scales the row by 1 / pivot and eliminates the column from every
// other row. No rows are swapped, which is enough for the covariance sums it is given. Returns
// true when the matrix is singular: a pivot below 1e-12, or no pivot that is a number at all
// (an overflowed covariance); the matrix is then partly changed.
inline bool MatrixInvert(TKalmanMatrix &m, int high)
{
    const int n = high + 1;
    std::array<bool, 9> used{};
    std::array<double, 9> saved{};
    for (int step = 0; step < n; ++step) {
        int p = -1;
        double best = -1.0;
        for (int i = 0; i < n; ++i) {
            if (used[i])
                continue;
            const double magnitude = std::fabs(m[i][i]);
            if (magnitude >= best) {
                best = magnitude;
                p = i;
            }
        }
        if (p < 0 || !(best >= 1e-12))
            return true;
        used[p] = true;
        const double pivot = m[p][p];
        for (int r = 0; r < n; ++r) {
            saved[r] = m[r][p];
            m[r][p] = 0.0;
        }
        m[p][p] = 1.0;
        const double scale = 1.0 / pivot;
        for (int c = 0; c < n; ++c)
            m[p][c] *= scale;
        for (int r = 0; r < n; ++r) {
            if (r == p)
                continue;
            const double f = saved[r];
            if (f == 0.0)
                continue;
            for (int c = 0; c < n; ++c)
                m[r][c] -= f * m[p][c];
        }
    }
    return false;
}
