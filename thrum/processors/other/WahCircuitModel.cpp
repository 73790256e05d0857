#include "WahCircuitModel.h"

#include <cmath>

namespace
{
// Ebers-Moll NPN parameters, the same for both transistors.
constexpr double saturationCurrent = 2.03e-14;
constexpr double thermalVoltage = 0.026;
constexpr double forwardGain = 1430.0;
constexpr double reverseGain = 4.0;

constexpr double invReverseGain = 1.0 / reverseGain;
constexpr double invForwardGain = 1.0 / forwardGain;
constexpr double emitterFactor = 1.0 + 1.0 / forwardGain;
constexpr double isOverVt = saturationCurrent / thermalVoltage;

using System = Eigen::Matrix<double, WahCircuitModel::systemSize, WahCircuitModel::systemSize>;

/** The incidence matrix of the elements over the system's rows: +1 at the first node, -1 at the second. */
template <size_t N>
Eigen::Matrix<double, WahCircuitModel::systemSize, (int) N> incidence (const std::array<WahCircuitModel::Element, N>& elements)
{
    Eigen::Matrix<double, WahCircuitModel::systemSize, (int) N> m;
    m.setZero();
    for (size_t col = 0; col < N; ++col)
    {
        if (elements[col].first != WahCircuitModel::ground)
            m (elements[col].first, (int) col) = 1.0;
        if (elements[col].second != WahCircuitModel::ground)
            m (elements[col].second, (int) col) = -1.0;
    }
    return m;
}
} // namespace

WahCircuitModel::WahCircuitModel()
{
    prepare (48000.0);
    setPotResistances (0.5 * potResistance, 0.5 * potResistance);
}

WahCircuitModel::PortVector WahCircuitModel::startPortVoltages() noexcept
{
    return PortVector { 3.9, 4.5, 3.9, 4.5 };
}

void WahCircuitModel::prepare (double modelRate)
{
    const auto NR = incidence (resistors);
    const auto NX = incidence (storingElements);
    const auto NN = incidence (transistorPorts);
    const auto NV = incidence (potLegs);
    Eigen::Matrix<double, systemSize, 1> NO = Eigen::Matrix<double, systemSize, 1>::Zero();
    NO (outputNode) = 1.0;
    Eigen::Matrix<double, systemSize, numSources> NU = Eigen::Matrix<double, systemSize, numSources>::Zero();
    NU (numNodes, 0) = 1.0;
    NU (numNodes + 1, 1) = 1.0;

    Eigen::Matrix<double, numResistors, 1> GR;
    for (int r = 0; r < numResistors; ++r)
        GR (r) = 1.0 / resistors[(size_t) r].value;

    // Trapezoidal companion conductances; the inductor's sign in Z is negative.
    StateVector GX, Z;
    for (int s = 0; s < numStates; ++s)
    {
        const auto value = storingElements[(size_t) s].value;
        GX (s) = s == inductorIndex ? 1.0 / (2.0 * value * modelRate) : 2.0 * value * modelRate;
        Z (s) = s == inductorIndex ? -1.0 : 1.0;
    }
    twoZGX = 2.0 * Z.cwiseProduct (GX);

    System S0 = NR * GR.asDiagonal() * NR.transpose() + NX * GX.asDiagonal() * NX.transpose();
    for (int source = 0; source < numSources; ++source)
    {
        S0 (sourceNodes[(size_t) source], numNodes + source) = 1.0;
        S0 (numNodes + source, sourceNodes[(size_t) source]) = 1.0;
    }

    const System Si = Eigen::PartialPivLU<System> (S0).inverse();

    const auto zgxNX = (twoZGX.asDiagonal() * NX.transpose() * Si).eval();
    potFree.A = zgxNX * NX;
    potFree.A.diagonal() -= Z;
    potFree.B = zgxNX * NU;
    potFree.C = zgxNX * NN;
    potFree.D = NO.transpose() * Si * NX;
    potFree.E = NO.transpose() * Si * NU;
    potFree.F = NO.transpose() * Si * NN;
    potFree.G = NN.transpose() * Si * NX;
    potFree.H = NN.transpose() * Si * NU;
    potFree.K = NN.transpose() * Si * NN;

    potQ = NV.transpose() * Si * NV;
    potTX = NX.transpose() * Si * NV;
    potTO = NO.transpose() * Si * NV;
    potTN = NN.transpose() * Si * NV;
    potVU = NV.transpose() * Si * NU;

    current = potFree;
    reset();
}

void WahCircuitModel::setPotResistances (double lowerLeg, double upperLeg) noexcept
{
    // W = (diag (R1, R2) + Q)^-1 in closed form: the only inverse a pot move needs.
    const auto a = lowerLeg + potQ (0, 0);
    const auto d = upperLeg + potQ (1, 1);
    const auto det = 1.0 / (a * d - potQ (0, 1) * potQ (1, 0));
    Eigen::Matrix2d W;
    W << d * det, -potQ (0, 1) * det, -potQ (1, 0) * det, a * det;

    const Eigen::Matrix<double, numStates, numPotLegs> LX = twoZGX.asDiagonal() * potTX;
    const Eigen::Matrix<double, numStates, numPotLegs> LXW = LX * W;
    const Eigen::Matrix<double, 1, numPotLegs> LOW = potTO * W;
    const Eigen::Matrix<double, numPorts, numPotLegs> LNW = potTN * W;

    current.A = potFree.A - LXW * potTX.transpose();
    current.B = potFree.B - LXW * potVU;
    current.C = potFree.C - LXW * potTN.transpose();
    current.D = potFree.D - LOW * potTX.transpose();
    current.E = potFree.E - LOW * potVU;
    current.F = potFree.F - LOW * potTN.transpose();
    current.G = potFree.G - LNW * potTX.transpose();
    current.H = potFree.H - LNW * potVU;
    current.K = potFree.K - LNW * potTN.transpose();

    // The sample step feeds u = [vin, 1]: the supply's voltage goes into its column.
    current.B.col (1) *= supplyVoltage;
    current.E.col (1) *= supplyVoltage;
    current.H.col (1) *= supplyVoltage;
}

void WahCircuitModel::reset() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        resetChannel (ch);
}

void WahCircuitModel::resetChannel (int channel) noexcept
{
    auto& state = channels[(size_t) channel];
    state.x.setZero();
    state.v = startPortVoltages();
    portCurrents (state.v, state.i, state.di);
}

void WahCircuitModel::portCurrents (const PortVector& v, PortVector& i, PortMatrix& di) noexcept
{
    di.setZero();
    for (int t = 0; t < 2; ++t)
    {
        const auto a = 2 * t;
        const auto b = a + 1;
        const auto va = v (a);
        const auto vb = v (b);

        const auto xf = std::exp ((vb - va) / thermalVoltage);
        const auto xr = std::exp (-va / thermalVoltage);
        const auto ef = xf - 1.0;
        const auto er = xr - 1.0;

        i (a) = saturationCurrent * (ef * invForwardGain + er * invReverseGain);
        i (b) = -saturationCurrent * (emitterFactor * ef - er);

        di (a, a) = -isOverVt * (xf * invForwardGain + xr * invReverseGain);
        di (a, b) = isOverVt * xf * invForwardGain;
        di (b, a) = isOverVt * (emitterFactor * xf - xr);
        di (b, b) = -isOverVt * emitterFactor * xf;
    }
}

WahCircuitModel::PortVector WahCircuitModel::solveByHouseholderQR (const PortMatrix& J, const PortVector& r) noexcept
{
    PortMatrix a = J;
    PortVector b = r;

    // Reflect column k below the diagonal onto the diagonal, applying each
    // reflection H = I - 2 w w^T / (w^T w) to the remaining columns and to b.
    for (int k = 0; k < numPorts - 1; ++k)
    {
        const auto rows = numPorts - k;
        auto column = a.col (k).tail (rows);
        const auto norm = column.norm();
        if (norm == 0.0)
            continue;

        const auto alpha = column (0) >= 0.0 ? -norm : norm;
        PortVector w = PortVector::Zero();
        w.tail (rows) = column;
        w (k) -= alpha;
        const auto wNorm2 = w.tail (rows).squaredNorm();

        a (k, k) = alpha;
        a.col (k).tail (rows - 1).setZero();
        for (int j = k + 1; j < numPorts; ++j)
        {
            const auto f = 2.0 * w.tail (rows).dot (a.col (j).tail (rows)) / wNorm2;
            a.col (j).tail (rows) -= f * w.tail (rows);
        }
        const auto f = 2.0 * w.tail (rows).dot (b.tail (rows)) / wNorm2;
        b.tail (rows) -= f * w.tail (rows);
    }

    // Back substitution with the upper triangle R.
    PortVector d;
    for (int k = numPorts - 1; k >= 0; --k)
    {
        auto sum = b (k);
        for (int j = k + 1; j < numPorts; ++j)
            sum -= a (k, j) * d (j);
        d (k) = sum / a (k, k);
    }
    return d;
}

double WahCircuitModel::processSample (int channel, double vin) noexcept
{
    auto& state = channels[(size_t) channel];
    const Eigen::Vector2d u { vin, 1.0 };
    const PortVector s = current.G * state.x + current.H * u;

    // v is where the last sample's solve ended, so its currents are already known.
    auto& i = state.i;
    auto& di = state.di;
    for (int iteration = 0; iteration < maxNewtonIterations; ++iteration)
    {
        if (iteration > 0)
            portCurrents (state.v, i, di);
        const PortVector residual = s + current.K * i - state.v;
        const PortMatrix jacobian = current.K * di - PortMatrix::Identity();
        const PortVector step = solveByHouseholderQR (jacobian, residual);
        state.v -= step;
        if (step.cwiseAbs().sum() <= newtonTolerance)
            break;
    }

    portCurrents (state.v, i, di);
    const auto y = (current.D * state.x + current.E * u + current.F * i) (0);
    state.x = current.A * state.x + current.B * u + current.C * i;

    // A hot input can throw the Newton solve far off (junk of 1e100 V and
    // more) or overflow the exponentials into NaN, which the state would
    // keep for good: the channel then starts again from rest.
    if (! (std::abs (y) <= maxOutputVoltage) || ! state.x.allFinite() || ! state.v.allFinite())
    {
        resetChannel (channel);
        return 0.0;
    }
    return y;
}
