#pragma once

#include <array>
#include <Eigen/Dense>

#include "WDFRtype.h"

/**
    Derives the scattering matrix of an R-type junction numerically from the
    circuit it stands for, so that a circuit only states its topology (which
    nodes each port joins, where the op-amp sits) instead of carrying
    hand-derived closed forms.

    Every port is a Thevenin source (E, R) from its first node to its second;
    its branch equation V(first) - V(second) + R I = E keeps R = 0 (an ideal
    short, e.g. a pot at the end of its travel) solvable. An active junction
    (RtypeNetwork) adds an op-amp: an input resistance between its inputs, a
    voltage-controlled voltage source from an internal node to ground and an
    output resistance (which may be negative) from that node to the output. A
    passive junction (PassiveRtypeNetwork: tone stacks, tube junctions) has
    the port branches only.

    A junction given by its loop relations instead of its nodes
    (LoopRtypeNetwork) is solved in loop form, S = I - 2 R B^T (B R B^T)^-1 B,
    which needs only a loops-by-loops inverse and stays finite when ports
    reach 0 Ohm: cheap enough to run every sample while a knob ramps.

    Solved with modified nodal analysis in double precision on fixed-size
    Eigen matrices: no allocation, so it may run on the audio thread when a
    control moves a port resistance.
*/
namespace ferrox::wdft
{
/** The two nodes a port joins; node 0 is ground. */
struct PortNodes
{
    int first;
    int second;
};

/** Op-amp macro-model inside a junction; node 0 is ground. */
struct OpAmpModel
{
    int nonInverting;
    int inverting;
    int output;
    int internal;
    double inputResistance;
    double openLoopGain;
    double outputResistance;
};

/** An active junction's topology: NumNodes non-ground nodes (1..NumNodes), NumPorts ports, one op-amp. */
template <int NumNodes, int NumPorts>
struct RtypeNetwork
{
    static constexpr bool hasOpAmp = true;
    std::array<PortNodes, (size_t) NumPorts> ports;
    OpAmpModel opAmp;
};

/** A passive junction's topology (node form): NumNodes non-ground nodes, NumPorts ports, nothing else. */
template <int NumNodes, int NumPorts>
struct PassiveRtypeNetwork
{
    static constexpr bool hasOpAmp = false;
    std::array<PortNodes, (size_t) NumPorts> ports;
};

/**
    A passive junction given by its independent loops (loop form): row l holds
    the signs (-1, 0, +1) with which the port voltages sum to zero around loop l.
*/
template <int NumLoops, int NumPorts>
struct LoopRtypeNetwork
{
    std::array<std::array<signed char, (size_t) NumPorts>, (size_t) NumLoops> loops;
};

namespace detail
{
    template <int NumNodes, int NumPorts, bool HasOpAmp>
    struct RtypeSystem
    {
        static constexpr int size = NumNodes + NumPorts + (HasOpAmp ? 1 : 0);
        using Matrix = Eigen::Matrix<double, size, size>;
        using Rhs = Eigen::Matrix<double, size, NumPorts>;

        static constexpr int portRow (int k) { return NumNodes + k; }
        static constexpr int sourceRow() { return NumNodes + NumPorts; }

        static void stampConductance (Matrix& A, int a, int b, double g)
        {
            if (a > 0)
                A (a - 1, a - 1) += g;
            if (b > 0)
                A (b - 1, b - 1) += g;
            if (a > 0 && b > 0)
            {
                A (a - 1, b - 1) -= g;
                A (b - 1, a - 1) -= g;
            }
        }

        template <typename Network>
        static Matrix build (const Network& network, const std::array<double, (size_t) NumPorts>& R)
        {
            Matrix A = Matrix::Zero();

            for (int k = 0; k < NumPorts; ++k)
            {
                const auto [first, second] = network.ports[(size_t) k];
                const int current = portRow (k);
                // Port current leaves the source into its first node and returns from the second.
                if (first > 0)
                {
                    A (first - 1, current) -= 1.0;
                    A (current, first - 1) += 1.0;
                }
                if (second > 0)
                {
                    A (second - 1, current) += 1.0;
                    A (current, second - 1) -= 1.0;
                }
                A (current, current) = R[(size_t) k];
            }

            if constexpr (HasOpAmp)
                stampOpAmp (A, network.opAmp);
            return A;
        }

        static void stampOpAmp (Matrix& A, const OpAmpModel& op)
        {
            stampConductance (A, op.nonInverting, op.inverting, 1.0 / op.inputResistance);
            stampConductance (A, op.internal, op.output, 1.0 / op.outputResistance);

            // Controlled source: V(internal) = gain (V(+) - V(-)), its current injected into the internal node.
            const int source = sourceRow();
            A (op.internal - 1, source) -= 1.0;
            A (source, op.internal - 1) = 1.0;
            if (op.nonInverting > 0)
                A (source, op.nonInverting - 1) -= op.openLoopGain;
            if (op.inverting > 0)
                A (source, op.inverting - 1) += op.openLoopGain;
        }

        template <typename Vector>
        static double portVoltage (const Vector& x, PortNodes nodes)
        {
            return (nodes.first > 0 ? x (nodes.first - 1) : 0.0) - (nodes.second > 0 ? x (nodes.second - 1) : 0.0);
        }
    };
} // namespace detail

/**
    Fills S (S (i, j) = 2 V_i - delta_ij for a unit wave into port j, every
    other port by its resistance) and returns the up port's resistance: the
    resistance seen into it with the other ports at their resistances, which
    makes S (up, up) = 0. Pass upPortIndex = -1 for a root (returns 0; every
    port's resistance is used as given).
*/
template <typename T, int NumNodes, int NumPorts, template <int, int> typename Network, typename PortResistances>
double deriveRtypeScattering (const Network<NumNodes, NumPorts>& network,
                              const PortResistances& portResistances,
                              int upPortIndex,
                              ScatteringMatrix<T, NumPorts>& S)
{
    using System = detail::RtypeSystem<NumNodes, NumPorts, Network<NumNodes, NumPorts>::hasOpAmp>;

    std::array<double, (size_t) NumPorts> R {};
    for (size_t k = 0; k < (size_t) NumPorts; ++k)
        R[k] = (double) portResistances[k];

    double upResistance = 0.0;
    if (upPortIndex >= 0)
    {
        // Drive the up port with an ideal 1 V source: the current it delivers gives the resistance.
        R[(size_t) upPortIndex] = 0.0;
        const auto A = System::build (network, R);
        Eigen::Matrix<double, System::size, 1> b = Eigen::Matrix<double, System::size, 1>::Zero();
        b (System::portRow (upPortIndex)) = 1.0;
        const Eigen::Matrix<double, System::size, 1> x = A.partialPivLu().solve (b);
        upResistance = 1.0 / x (System::portRow (upPortIndex));
        R[(size_t) upPortIndex] = upResistance;
    }

    const auto A = System::build (network, R);
    typename System::Rhs B = System::Rhs::Zero();
    for (int j = 0; j < NumPorts; ++j)
        B (System::portRow (j), j) = 1.0;
    const typename System::Rhs X = A.partialPivLu().solve (B);

    for (int j = 0; j < NumPorts; ++j)
        for (int i = 0; i < NumPorts; ++i)
        {
            const auto v = System::portVoltage (X.col (j), network.ports[(size_t) i]);
            S.set (OutgoingPort { i }, IncidentPort { j }, (T) (2.0 * v - (i == j ? 1.0 : 0.0)));
        }

    if (upPortIndex >= 0)
        S.set (OutgoingPort { upPortIndex }, IncidentPort { upPortIndex }, (T) 0);

    return upResistance;
}

/**
    Loop form: fills S = I - 2 R B^T (B R B^T)^-1 B and returns the up port's
    resistance, 1 / Y(up, up) of the loop admittance Y = B^T (B R B^T)^-1 B
    with the up port shorted (the current a unit source there drives through
    the rest of the junction). Every loop must hold a port of nonzero
    resistance; 0 Ohm ports need no limit of their own. Pass upPortIndex = -1
    for a root (returns 0).
*/
template <typename T, int NumLoops, int NumPorts, typename PortResistances>
double deriveRtypeScattering (const LoopRtypeNetwork<NumLoops, NumPorts>& network,
                              const PortResistances& portResistances,
                              int upPortIndex,
                              ScatteringMatrix<T, NumPorts>& S)
{
    using LoopMatrix = Eigen::Matrix<double, NumLoops, NumLoops>;
    using Incidence = Eigen::Matrix<double, NumLoops, NumPorts>;

    Incidence B;
    for (int l = 0; l < NumLoops; ++l)
        for (int k = 0; k < NumPorts; ++k)
            B (l, k) = (double) network.loops[(size_t) l][(size_t) k];

    Eigen::Matrix<double, NumPorts, 1> R;
    for (int k = 0; k < NumPorts; ++k)
        R (k) = (double) portResistances[(size_t) k];

    double upResistance = 0.0;
    LoopMatrix inverse;
    if (upPortIndex >= 0)
    {
        // With the up port shorted first; its resistance then enters as a
        // rank-one update of the loop impedance (Sherman-Morrison), which
        // saves a second inverse on every control change.
        R (upPortIndex) = 0.0;
        const LoopMatrix shorted = (B * R.asDiagonal() * B.transpose()).inverse();
        const Eigen::Matrix<double, NumLoops, 1> column = B.col (upPortIndex);
        const Eigen::Matrix<double, NumLoops, 1> u = shorted * column;
        const double upAdmittance = column.dot (u);
        upResistance = 1.0 / upAdmittance;
        R (upPortIndex) = upResistance;
        inverse = shorted - (upResistance / (1.0 + upResistance * upAdmittance)) * (u * u.transpose());
    }
    else
    {
        inverse = (B * R.asDiagonal() * B.transpose()).inverse();
    }

    // S = I - 2 diag (R) B^T P with P = (B R B^T)^-1 B.
    const Eigen::Matrix<double, NumLoops, NumPorts> P = inverse * B;
    const Eigen::Matrix<double, NumPorts, NumPorts> M = R.asDiagonal() * (B.transpose() * P);

    for (int j = 0; j < NumPorts; ++j)
        for (int i = 0; i < NumPorts; ++i)
            S.set (OutgoingPort { i }, IncidentPort { j }, (T) ((i == j ? 1.0 : 0.0) - 2.0 * M (i, j)));

    if (upPortIndex >= 0)
        S.set (OutgoingPort { upPortIndex }, IncidentPort { upPortIndex }, (T) 0);

    return upResistance;
}

/**
    The ImpedanceCalc of an R-type adaptor or root whose network is
    Circuit::network (a static constexpr RtypeNetwork, PassiveRtypeNetwork or
    LoopRtypeNetwork): derives S from the present port resistances and sets
    the up port's resistance.
*/
template <typename Circuit>
struct DerivedRtypeImpedance
{
    template <typename RType>
    static void calcImpedance (RType& rtype)
    {
        using T = std::decay_t<decltype (rtype.S.get (OutgoingPort { 0 }, IncidentPort { 0 }))>;
        const auto resistances = rtype.getPortResistances();
        if constexpr (requiresUpPort<RType> (0))
            rtype.wdf.R = (T) deriveRtypeScattering (Circuit::network, resistances, RType::upPortIndex, rtype.S);
        else
            deriveRtypeScattering (Circuit::network, resistances, -1, rtype.S);
    }

private:
    template <typename RType>
    static constexpr auto requiresUpPort (int) -> decltype (RType::upPortIndex, bool())
    {
        return true;
    }

    template <typename RType>
    static constexpr bool requiresUpPort (...)
    {
        return false;
    }
};
} // namespace ferrox::wdft
