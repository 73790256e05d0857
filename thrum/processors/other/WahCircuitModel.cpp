#include "WahCircuitModel.h"

#include <thrum/dsp/SmallLinearSolve.h>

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
    currentLowerLeg = currentUpperLeg = -1.0; // the first pot update after this builds the matrices
    reset();
}

void WahCircuitModel::setPotResistances (double lowerLeg, double upperLeg) noexcept
{
    if (lowerLeg == currentLowerLeg && upperLeg == currentUpperLeg)
        return;
    currentLowerLeg = lowerLeg;
    currentUpperLeg = upperLeg;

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

    Eigen::Matrix<double, numPorts, 2> U = Eigen::Matrix<double, numPorts, 2>::Zero();
    U (0, 0) = U (2, 1) = invForwardGain;
    U (1, 0) = U (3, 1) = -emitterFactor;
    rankTwoKU = current.K * U;
    for (int t = 0; t < 2; ++t)
        rankTwoC.col (t) = Eigen::Vector2d { rankTwoKU (1, t) - rankTwoKU (0, t), rankTwoKU (3, t) - rankTwoKU (2, t) };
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
    portCurrents (state);
}

void WahCircuitModel::portCurrents (ChannelState& state) noexcept
{
    const auto& v = state.v;

    // Below this exponent a base-collector exponential is under half an ulp
    // of 1: er = xr - 1 is -1 exactly and xr adds nothing the Jacobian can
    // resolve (g xr |K| < 1e-24 against the -1 on its diagonal), so it is
    // not computed. The collector-base voltage then exceeds 1.04 V, as it
    // does at the circuit's bias (about 4 V).
    constexpr double negligibleExponent = -40.0;

    bool junctionsOff = true;
    for (int t = 0; t < 2; ++t)
    {
        const auto a = 2 * t;
        const auto va = v (a);
        const auto vb = v (a + 1);

        const auto xf = std::exp ((vb - va) / thermalVoltage);
        const auto reverseExponent = -va / thermalVoltage;
        const auto off = reverseExponent < negligibleExponent;
        const auto xr = off ? 0.0 : std::exp (reverseExponent);
        junctionsOff = junctionsOff && off;

        const auto ef = xf - 1.0;
        const auto er = xr - 1.0;
        state.i (a) = saturationCurrent * (ef * invForwardGain + er * invReverseGain);
        state.i (a + 1) = -saturationCurrent * (emitterFactor * ef - er);
        state.forwardExp[(size_t) t] = xf;
        state.reverseExp[(size_t) t] = xr;
    }
    state.collectorJunctionsOff = junctionsOff;
}

bool WahCircuitModel::solveFullStep (const ChannelState& state, const PortVector& residual, PortVector& step) const noexcept
{
    // J = K di/dv - I with di/dv block diagonal: two 4 x 2 by 2 x 2 products.
    PortMatrix jacobian;
    for (int t = 0; t < 2; ++t)
    {
        const auto xf = state.forwardExp[(size_t) t];
        const auto xr = state.reverseExp[(size_t) t];
        Eigen::Matrix2d di;
        di (0, 0) = -isOverVt * (xf * invForwardGain + xr * invReverseGain);
        di (0, 1) = isOverVt * xf * invForwardGain;
        di (1, 0) = isOverVt * (emitterFactor * xf - xr);
        di (1, 1) = -isOverVt * emitterFactor * xf;
        jacobian.middleCols<2> (2 * t).noalias() = current.K.middleCols<2> (2 * t) * di;
    }
    jacobian.diagonal().array() -= 1.0;
    return ferrox::solveSmallSystem<numPorts, double> (jacobian, residual, step);
}

bool WahCircuitModel::solveRankTwoStep (const ChannelState& state, const PortVector& residual, PortVector& step) const noexcept
{
    // Woodbury: (-I + KU S W^T)^-1 r = -r - KU (I - S C)^-1 S W^T r, with S the two forward slopes g xf.
    const auto s0 = isOverVt * state.forwardExp[0];
    const auto s1 = isOverVt * state.forwardExp[1];
    const auto b0 = s0 * (residual (1) - residual (0));
    const auto b1 = s1 * (residual (3) - residual (2));
    const auto m00 = 1.0 - s0 * rankTwoC (0, 0);
    const auto m01 = -s0 * rankTwoC (0, 1);
    const auto m10 = -s1 * rankTwoC (1, 0);
    const auto m11 = 1.0 - s1 * rankTwoC (1, 1);
    const auto det = m00 * m11 - m01 * m10;

    // The diagonal of I - S C is 1 plus a slope times an emitter resistance:
    // far from singular unless the coupling terms cancel it, which the full
    // elimination then handles.
    if (! (std::abs (det) > 1.0e-6 * (std::abs (m00 * m11) + std::abs (m01 * m10))))
        return false;

    const auto inverseDet = 1.0 / det;
    const auto y0 = (m11 * b0 - m01 * b1) * inverseDet;
    const auto y1 = (m00 * b1 - m10 * b0) * inverseDet;
    step = -residual - rankTwoKU.col (0) * y0 - rankTwoKU.col (1) * y1;
    return true;
}

double WahCircuitModel::processSample (int channel, double vin) noexcept
{
    auto& state = channels[(size_t) channel];
    const Eigen::Vector2d u { vin, 1.0 };
    const PortVector s = current.G * state.x + current.H * u;

    // v is where the last sample's solve ended, so its currents are already known.
    for (int iteration = 0; iteration < maxNewtonIterations; ++iteration)
    {
        if (iteration > 0)
            portCurrents (state);
        const PortVector residual = s + current.K * state.i - state.v;

        PortVector step;
        if (! (state.collectorJunctionsOff && solveRankTwoStep (state, residual, step)) && ! solveFullStep (state, residual, step))
            break; // a poisoned solve: the checks below start the channel again
        state.v -= step;
        if (step.cwiseAbs().sum() <= newtonTolerance)
            break;
    }

    portCurrents (state);
    const auto y = (current.D * state.x + current.E * u + current.F * state.i) (0);
    state.x = current.A * state.x + current.B * u + current.C * state.i;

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
