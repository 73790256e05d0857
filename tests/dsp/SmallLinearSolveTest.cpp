#include <gtest/gtest.h>

#include <limits>
#include <random>

#include <thrum/dsp/SmallLinearSolve.h>

namespace
{
// The normwise backward error: how far A and b must move for x to be exact.
// A stable elimination keeps it at a few units of rounding, whatever the
// system's condition.
template <int N, typename T>
double backwardError (const Eigen::Matrix<T, N, N>& A, const Eigen::Matrix<T, N, 1>& b, const Eigen::Matrix<T, N, 1>& x)
{
    const Eigen::Matrix<double, N, N> Ad = A.template cast<double>();
    const Eigen::Matrix<double, N, 1> xd = x.template cast<double>(), bd = b.template cast<double>();
    const Eigen::Matrix<double, N, 1> r = Ad * xd - bd;
    return r.norm() / (Ad.norm() * xd.norm() + bd.norm());
}

// Random systems shaped like a circuit Jacobian: a heavy diagonal of
// conductances plus couplings of the same order, some rows scaled apart.
template <int N, typename T>
void checkRandomSystems()
{
    std::mt19937 rng (42);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int trial = 0; trial < 200; ++trial)
    {
        Eigen::Matrix<T, N, N> A;
        Eigen::Matrix<T, N, 1> b;
        for (int r = 0; r < N; ++r)
        {
            const double scale = std::pow (10.0, 3.0 * u (rng));
            for (int c = 0; c < N; ++c)
                A (r, c) = T (scale * (u (rng) + (r == c ? 2.0 : 0.0)));
            b (r) = T (u (rng));
        }
        const double tolerance = 4.0 * N * std::numeric_limits<T>::epsilon();
        Eigen::Matrix<T, N, 1> x;
        ASSERT_TRUE ((ferrox::solveSmallSystem<N, T> (A, b, x))) << "trial " << trial;
        EXPECT_LT ((backwardError<N, T> (A, b, x)), tolerance) << "trial " << trial;
    }
}
} // namespace

TEST (SmallLinearSolve, SolvesCircuitShapedSystemsWithABackwardErrorOfRounding)
{
    checkRandomSystems<4, float>();
    checkRandomSystems<4, double>();
    checkRandomSystems<3, double>();
    checkRandomSystems<6, double>();
}

TEST (SmallLinearSolve, PivotsPastAZeroOnTheDiagonal)
{
    // Without a row exchange the first step divides by zero.
    Eigen::Matrix4d A;
    A << 0, 1, 0, 0,
        1, 0, 0, 0,
        0, 0, 0, 2,
        0, 0, 3, 0;
    const Eigen::Vector4d b (1, 2, 3, 4);
    Eigen::Vector4d x;
    ASSERT_TRUE ((ferrox::solveSmallSystem<4, double> (A, b, x)));
    EXPECT_DOUBLE_EQ (x (0), 2.0);
    EXPECT_DOUBLE_EQ (x (1), 1.0);
    EXPECT_DOUBLE_EQ (x (2), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ (x (3), 1.5);
}

TEST (SmallLinearSolve, RefusesSingularAndPoisonedSystems)
{
    Eigen::Matrix4f singular = Eigen::Matrix4f::Identity();
    singular.row (2) = singular.row (1);
    const Eigen::Vector4f b (1, 1, 1, 1);
    Eigen::Vector4f x;
    EXPECT_FALSE ((ferrox::solveSmallSystem<4, float> (singular, b, x)));

    Eigen::Matrix4f poisoned = Eigen::Matrix4f::Identity();
    poisoned (0, 0) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE ((ferrox::solveSmallSystem<4, float> (poisoned, b, x)));
}
