#include "WahCircuitModel.h"

#include <thrum/dsp/SmallLinearSolve.h>

#include <cmath>

#include <emmintrin.h>
#include <xsimd/xsimd.hpp>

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
constexpr double invThermalVoltage = 1.0 / thermalVoltage;

using Lanes = xsimd::batch<double, xsimd::sse2>;
using LaneMask = xsimd::batch_bool<double, xsimd::sse2>;

/**
    e^r in both lanes for |r| <= ln 2 / 2 (0.3466): its Taylor series to r^12,
    truncated below 2e-16 relative, so within a few ulp of the library's exp,
    by Estrin's scheme for a short dependency chain.
*/
inline Lanes expReduced (Lanes r) noexcept
{
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto r8 = r4 * r4;
    const auto p01 = 1.0 + r;
    const auto p23 = 1.0 / 2.0 + r * (1.0 / 6.0);
    const auto p45 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const auto p67 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const auto p89 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const auto p1011 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const auto q0 = p01 + r2 * p23;
    const auto q1 = p45 + r2 * p67;
    const auto q2 = p89 + r2 * p1011;
    const auto q3 = Lanes (1.0 / 479001600.0);
    return (q0 + r4 * q1) + r8 * (q2 + r4 * q3);
}

constexpr double reducedRange = 0.3465;

/**
    e^x in both lanes: x = n ln 2 + r with |r| <= ln 2 / 2, e^r as above, 2^n
    through the exponent bits. Past +-708 it gives inf and 0, where the
    junction law has long left any solve that converges; NaN stays NaN. An ulp
    of e^x is 0.026 V x 2e-16 of junction voltage, far below the Newton
    tolerance.
*/
inline Lanes expLanes (Lanes x) noexcept
{
    const __m128d limit = _mm_set1_pd (708.0);
    const __m128d arg = x;
    __m128d clamped = _mm_min_pd (limit, arg); // the second operand comes through a NaN
    clamped = _mm_max_pd (_mm_set1_pd (-708.0), clamped);

    const __m128i n32 = _mm_cvtpd_epi32 (_mm_mul_pd (clamped, _mm_set1_pd (1.4426950408889634)));
    const Lanes n { _mm_cvtepi32_pd (n32) };
    // ln 2 in two parts, the first short enough that n times it is exact.
    const Lanes r = (Lanes { clamped } - n * 6.93145751953125e-1) - n * 1.42860682030941723212e-6;
    const auto poly = expReduced (r);

    const __m128i biased = _mm_add_epi32 (n32, _mm_set1_epi32 (1023));
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_unpacklo_epi32 (biased, _mm_setzero_si128()), 52));
    __m128d result = _mm_mul_pd (poly, scale);

    const __m128d over = _mm_cmpgt_pd (arg, limit);
    result = _mm_or_pd (_mm_andnot_pd (over, result), _mm_and_pd (over, _mm_set1_pd (std::numeric_limits<double>::infinity())));
    return _mm_andnot_pd (_mm_cmplt_pd (arg, _mm_set1_pd (-708.0)), result);
}

/** a in lane 0, b in lane 1. */
inline Lanes lanePair (double a, double b) noexcept
{
    return Lanes { _mm_set_pd (b, a) };
}

inline Lanes load (const WahCircuitModel::LanePair& p) noexcept
{
    return Lanes::load_aligned (p.lane);
}

/** Row times vector, summed as a tree so the chain stays short. */
inline Lanes dot6 (const WahCircuitModel::LanePair* row, const Lanes* x) noexcept
{
    return ((load (row[0]) * x[0] + load (row[1]) * x[1]) + (load (row[2]) * x[2] + load (row[3]) * x[3]))
           + (load (row[4]) * x[4] + load (row[5]) * x[5]);
}

inline Lanes dot4 (const WahCircuitModel::LanePair* row, const Lanes* x) noexcept
{
    return (load (row[0]) * x[0] + load (row[1]) * x[1]) + (load (row[2]) * x[2] + load (row[3]) * x[3]);
}

inline double lane (Lanes x, int index) noexcept
{
    alignas (16) double values[2];
    x.store_aligned (values);
    return values[index];
}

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

    const auto both = [] (LanePair& p, double value) { p.lane[0] = p.lane[1] = value; };
    auto& m = laneMatrices;
    for (int row = 0; row < numStates; ++row)
    {
        for (int col = 0; col < numStates; ++col)
            both (m.A[row][col], current.A (row, col));
        both (m.Bin[row], current.B (row, 0));
        both (m.Bsupply[row], current.B (row, 1));
        for (int col = 0; col < numPorts; ++col)
            both (m.C[row][col], current.C (row, col));
        both (m.D[row], current.D (0, row));
    }
    both (m.Ein, current.E (0, 0));
    both (m.Esupply, current.E (0, 1));
    for (int row = 0; row < numPorts; ++row)
    {
        both (m.F[row], current.F (0, row));
        for (int col = 0; col < numStates; ++col)
            both (m.G[row][col], current.G (row, col));
        both (m.Hin[row], current.H (row, 0));
        both (m.Hsupply[row], current.H (row, 1));
        for (int col = 0; col < numPorts; ++col)
            both (m.K[row][col], current.K (row, col));
        for (int t = 0; t < 2; ++t)
            both (m.KU[row][t], rankTwoKU (row, t));
    }
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            both (m.rankTwoC[row][col], rankTwoC (row, col));
}

struct WahCircuitModel::LaneState
{
    Lanes x[numStates];
    Lanes v[numPorts];

    // The port currents at v and the junction exponentials they came from
    // (base-emitter, base-collector of each transistor; the Jacobian is built
    // from them): the next sample's Newton solve starts there.
    Lanes i[numPorts];
    Lanes forwardExp[2];
    Lanes reverseExp[2];
    LaneMask collectorJunctionsOff;

    // The base-emitter voltages forwardExp belongs to: a junction that moved
    // little since gets its exponential as the old one times e^(dv / Vt),
    // which needs no range reduction. NaN asks for the whole exponential.
    Lanes baseEmitter[2];
};

void WahCircuitModel::reset() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        resetChannel (ch);
}

void WahCircuitModel::resetChannel (int channel) noexcept
{
    LaneState state;
    const auto start = startPortVoltages();
    for (int k = 0; k < numStates; ++k)
        state.x[k] = Lanes (0.0);
    for (int p = 0; p < numPorts; ++p)
        state.v[p] = Lanes (start (p));
    portCurrents (state);
    storeLane (state, 0, channel);
}

void WahCircuitModel::loadLanes (LaneState& lanes, int channelInLane0, int channelInLane1) const noexcept
{
    const auto& a = channels[(size_t) channelInLane0];
    const auto& b = channels[(size_t) channelInLane1];
    for (int k = 0; k < numStates; ++k)
        lanes.x[k] = lanePair (a.x (k), b.x (k));
    for (int p = 0; p < numPorts; ++p)
    {
        lanes.v[p] = lanePair (a.v (p), b.v (p));
        lanes.i[p] = lanePair (a.i (p), b.i (p));
    }
    for (size_t t = 0; t < 2; ++t)
    {
        lanes.forwardExp[t] = lanePair (a.forwardExp[t], b.forwardExp[t]);
        lanes.reverseExp[t] = lanePair (a.reverseExp[t], b.reverseExp[t]);
    }
    lanes.collectorJunctionsOff = lanePair (a.collectorJunctionsOff ? 1.0 : 0.0, b.collectorJunctionsOff ? 1.0 : 0.0) != Lanes (0.0);

    // Each block starts from whole exponentials, so the products of the
    // incremental ones never run more than a block's solves.
    lanes.baseEmitter[0] = lanes.baseEmitter[1] = Lanes (std::numeric_limits<double>::quiet_NaN());
}

void WahCircuitModel::storeLane (const LaneState& lanes, int index, int channel) noexcept
{
    auto& state = channels[(size_t) channel];
    for (int k = 0; k < numStates; ++k)
        state.x (k) = lane (lanes.x[k], index);
    for (int p = 0; p < numPorts; ++p)
    {
        state.v (p) = lane (lanes.v[p], index);
        state.i (p) = lane (lanes.i[p], index);
    }
    for (size_t t = 0; t < 2; ++t)
    {
        state.forwardExp[t] = lane (lanes.forwardExp[t], index);
        state.reverseExp[t] = lane (lanes.reverseExp[t], index);
    }
    state.collectorJunctionsOff = lane (xsimd::select (lanes.collectorJunctionsOff, Lanes (1.0), Lanes (0.0)), index) != 0.0;
}

void WahCircuitModel::portCurrents (LaneState& state) noexcept
{
    // Below this exponent a base-collector exponential is under half an ulp
    // of 1: er = xr - 1 is -1 exactly and xr adds nothing the Jacobian can
    // resolve (g xr |K| < 1e-24 against the -1 on its diagonal), so it is
    // not computed. The collector-base voltage then exceeds 1.04 V, as it
    // does at the circuit's bias (about 4 V).
    const Lanes negligibleExponent (-40.0);

    auto junctionsOff = LaneMask (true);
    for (int t = 0; t < 2; ++t)
    {
        const auto a = 2 * t;
        const auto va = state.v[a];
        const auto vb = state.v[a + 1];

        // vb - va and its change are exact (Sterbenz): e^(d / Vt) is the exponential of the change alone.
        const auto baseEmitter = vb - va;
        const auto change = (baseEmitter - state.baseEmitter[t]) * invThermalVoltage;
        const auto near = xsimd::abs (change) <= Lanes (reducedRange);
        const auto incremental = state.forwardExp[t] * expReduced (change);
        const auto xf = xsimd::all (near) ? incremental : xsimd::select (near, incremental, expLanes (baseEmitter * invThermalVoltage));
        state.baseEmitter[t] = baseEmitter;
        const auto reverseExponent = va * -invThermalVoltage;
        const auto off = reverseExponent < negligibleExponent;
        const auto xr = xsimd::all (off) ? Lanes (0.0) : xsimd::select (off, Lanes (0.0), expLanes (reverseExponent));
        junctionsOff = junctionsOff && off;

        const auto ef = xf - 1.0;
        const auto er = xr - 1.0;
        state.i[a] = saturationCurrent * (ef * invForwardGain + er * invReverseGain);
        state.i[a + 1] = saturationCurrent * (er - emitterFactor * ef);
        state.forwardExp[t] = xf;
        state.reverseExp[t] = xr;
    }
    state.collectorJunctionsOff = junctionsOff;
}

bool WahCircuitModel::solveFullStep (const std::array<double, 2>& forwardExp, const std::array<double, 2>& reverseExp, const PortVector& residual,
                                     PortVector& step) const noexcept
{
    // J = K di/dv - I with di/dv block diagonal: two 4 x 2 by 2 x 2 products.
    PortMatrix jacobian;
    for (int t = 0; t < 2; ++t)
    {
        const auto xf = forwardExp[(size_t) t];
        const auto xr = reverseExp[(size_t) t];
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

void WahCircuitModel::stepLanes (LaneState& state, double vin0, double vin1, double& y0, double& y1) const noexcept
{
    const auto& m = laneMatrices;
    const auto u = lanePair (vin0, vin1);

    // What the output and the next state take from x and u does not wait for the solve.
    const auto yPart = dot6 (m.D, state.x) + (load (m.Ein) * u + load (m.Esupply));
    Lanes xPart[numStates];
    for (int k = 0; k < numStates; ++k)
        xPart[k] = dot6 (m.A[k], state.x) + (load (m.Bin[k]) * u + load (m.Bsupply[k]));
    Lanes s[numPorts];
    for (int p = 0; p < numPorts; ++p)
        s[p] = dot6 (m.G[p], state.x) + (load (m.Hin[p]) * u + load (m.Hsupply[p]));

    // Each lane iterates until its own step is within the tolerance (or its
    // solve fails) and then keeps its v, exactly as alone; v is where the last
    // sample's solve ended, so its currents are already known.
    auto active = LaneMask (true);
    for (int iteration = 0; iteration < maxNewtonIterations; ++iteration)
    {
        if (iteration > 0)
            portCurrents (state);

        Lanes residual[numPorts];
        for (int p = 0; p < numPorts; ++p)
            residual[p] = (s[p] - state.v[p]) + dot4 (m.K[p], state.i);

        // While both collector junctions are off, di/dv is rank 2 (one forward
        // term per transistor, g xf u w^T with u = [1/bf, -(1 + 1/bf)],
        // w = [-1, 1]), so J = K di/dv - I = -I + KU S W^T and, by Woodbury,
        // J^-1 r = -r - KU (I - S C)^-1 S W^T r with S the two forward slopes
        // g xf and C = W^T K U: a 2 x 2 solve.
        const auto s0 = isOverVt * state.forwardExp[0];
        const auto s1 = isOverVt * state.forwardExp[1];
        const auto b0 = s0 * (residual[1] - residual[0]);
        const auto b1 = s1 * (residual[3] - residual[2]);
        const auto m00 = 1.0 - s0 * load (m.rankTwoC[0][0]);
        const auto m01 = -s0 * load (m.rankTwoC[0][1]);
        const auto m10 = -s1 * load (m.rankTwoC[1][0]);
        const auto m11 = 1.0 - s1 * load (m.rankTwoC[1][1]);
        const auto det = m00 * m11 - m01 * m10;

        // The diagonal of I - S C is 1 plus a slope times an emitter
        // resistance: far from singular unless the coupling terms cancel it,
        // which the full elimination then handles.
        const auto rankTwo = state.collectorJunctionsOff && (xsimd::abs (det) > 1.0e-6 * (xsimd::abs (m00 * m11) + xsimd::abs (m01 * m10)));
        const auto inverseDet = 1.0 / det;
        const auto w0 = (m11 * b0 - m01 * b1) * inverseDet;
        const auto w1 = (m00 * b1 - m10 * b0) * inverseDet;
        Lanes step[numPorts];
        for (int p = 0; p < numPorts; ++p)
            step[p] = -residual[p] - load (m.KU[p][0]) * w0 - load (m.KU[p][1]) * w1;

        auto solved = rankTwo;
        if (! xsimd::all (rankTwo || ! active))
        {
            // A lane with a collector junction on, or a 2 x 2 system near
            // singular: the whole Jacobian by elimination.
            alignas (16) double steps[numPorts][2];
            alignas (16) double solvedLanes[2];
            for (int p = 0; p < numPorts; ++p)
                step[p].store_aligned (steps[p]);
            xsimd::select (rankTwo, Lanes (1.0), Lanes (0.0)).store_aligned (solvedLanes);
            const auto activeLanes = xsimd::select (active, Lanes (1.0), Lanes (0.0));
            for (int index = 0; index < 2; ++index)
            {
                if (solvedLanes[index] != 0.0 || lane (activeLanes, index) == 0.0)
                    continue;
                PortVector r, laneStep;
                for (int p = 0; p < numPorts; ++p)
                    r (p) = lane (residual[p], index);
                const std::array<double, 2> xf { lane (state.forwardExp[0], index), lane (state.forwardExp[1], index) };
                const std::array<double, 2> xr { lane (state.reverseExp[0], index), lane (state.reverseExp[1], index) };
                if (solveFullStep (xf, xr, r, laneStep))
                {
                    solvedLanes[index] = 1.0;
                    for (int p = 0; p < numPorts; ++p)
                        steps[p][index] = laneStep (p);
                }
            }
            for (int p = 0; p < numPorts; ++p)
                step[p] = Lanes::load_aligned (steps[p]);
            solved = Lanes::load_aligned (solvedLanes) != Lanes (0.0);
        }

        // A lane whose solve failed stops where it is (a poisoned solve: the
        // checks below start the channel again).
        const auto moving = active && solved;
        for (int p = 0; p < numPorts; ++p)
            state.v[p] = xsimd::select (moving, state.v[p] - step[p], state.v[p]);
        const auto stepSize = (xsimd::abs (step[0]) + xsimd::abs (step[1])) + (xsimd::abs (step[2]) + xsimd::abs (step[3]));
        active = moving && ! (stepSize <= Lanes (newtonTolerance));
        if (! xsimd::any (active))
            break;
    }

    portCurrents (state);
    const auto y = yPart + dot4 (m.F, state.i);
    for (int k = 0; k < numStates; ++k)
        state.x[k] = xPart[k] + dot4 (m.C[k], state.i);

    // A hot input can throw the Newton solve far off (junk of 1e100 V and
    // more) or overflow the exponentials into NaN, which the state would
    // keep for good: the channel then starts again from rest. x - x is 0
    // for every finite value and NaN otherwise.
    auto nonFinite = Lanes (0.0);
    for (int k = 0; k < numStates; ++k)
        nonFinite += state.x[k] - state.x[k];
    for (int p = 0; p < numPorts; ++p)
        nonFinite += state.v[p] - state.v[p];
    const auto good = (xsimd::abs (y) <= Lanes (maxOutputVoltage)) && (nonFinite == Lanes (0.0));
    if (xsimd::all (good))
    {
        y0 = lane (y, 0);
        y1 = lane (y, 1);
        return;
    }

    LaneState rest;
    const auto start = startPortVoltages();
    for (int p = 0; p < numPorts; ++p)
        rest.v[p] = Lanes (start (p));
    rest.baseEmitter[0] = rest.baseEmitter[1] = Lanes (std::numeric_limits<double>::quiet_NaN());
    portCurrents (rest);
    for (int k = 0; k < numStates; ++k)
        state.x[k] = xsimd::select (good, state.x[k], Lanes (0.0));
    for (int p = 0; p < numPorts; ++p)
    {
        state.v[p] = xsimd::select (good, state.v[p], rest.v[p]);
        state.i[p] = xsimd::select (good, state.i[p], rest.i[p]);
    }
    for (int t = 0; t < 2; ++t)
    {
        state.forwardExp[t] = xsimd::select (good, state.forwardExp[t], rest.forwardExp[t]);
        state.reverseExp[t] = xsimd::select (good, state.reverseExp[t], rest.reverseExp[t]);
        state.baseEmitter[t] = xsimd::select (good, state.baseEmitter[t], rest.baseEmitter[t]);
    }
    state.collectorJunctionsOff = (good && state.collectorJunctionsOff) || (! good && rest.collectorJunctionsOff);
    const auto out = xsimd::select (good, y, Lanes (0.0));
    y0 = lane (out, 0);
    y1 = lane (out, 1);
}

double WahCircuitModel::processSample (int channel, double vin) noexcept
{
    // The same step as a pair's, the channel in both lanes.
    LaneState state;
    loadLanes (state, channel, channel);
    double y = 0.0, unused = 0.0;
    stepLanes (state, vin, vin, y, unused);
    storeLane (state, 0, channel);
    return y;
}

void WahCircuitModel::processBlockPair (float* channel0, float* channel1, int numSamples) noexcept
{
    LaneState state;
    loadLanes (state, 0, 1);
    for (int n = 0; n < numSamples; ++n)
    {
        double y0 = 0.0, y1 = 0.0;
        stepLanes (state, (double) channel0[n], (double) channel1[n], y0, y1);
        channel0[n] = (float) y0;
        channel1[n] = (float) y1;
    }
    storeLane (state, 0, 0);
    storeLane (state, 1, 1);
}

void WahCircuitModel::processBlock (int channel, float* samples, int numSamples) noexcept
{
    LaneState state;
    loadLanes (state, channel, channel);
    for (int n = 0; n < numSamples; ++n)
    {
        double y = 0.0, unused = 0.0;
        stepLanes (state, (double) samples[n], (double) samples[n], y, unused);
        samples[n] = (float) y;
    }
    storeLane (state, 0, channel);
}
