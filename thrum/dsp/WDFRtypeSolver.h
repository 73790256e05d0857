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
    short, e.g. a pot at the end of its travel) solvable. The op-amp is an
    input resistance between its inputs, a voltage-controlled voltage source
    from an internal node to ground and an output resistance (which may be
    negative) from that node to the output.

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

/** A junction's topology: NumNodes non-ground nodes (1..NumNodes), NumPorts ports. */
template <int NumNodes, int NumPorts>
struct RtypeNetwork
{
    std::array<PortNodes, (size_t) NumPorts> ports;
    OpAmpModel opAmp;
};

namespace detail
{
    template <int NumNodes, int NumPorts>
    struct RtypeSystem
    {
        static constexpr int size = NumNodes + NumPorts + 1;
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

        static Matrix build (const RtypeNetwork<NumNodes, NumPorts>& network, const std::array<double, (size_t) NumPorts>& R)
        {
            Matrix A = Matrix::Zero();
            const auto& op = network.opAmp;
            stampConductance (A, op.nonInverting, op.inverting, 1.0 / op.inputResistance);
            stampConductance (A, op.internal, op.output, 1.0 / op.outputResistance);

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

            // Controlled source: V(internal) = gain (V(+) - V(-)), its current injected into the internal node.
            const int source = sourceRow();
            A (op.internal - 1, source) -= 1.0;
            A (source, op.internal - 1) = 1.0;
            if (op.nonInverting > 0)
                A (source, op.nonInverting - 1) -= op.openLoopGain;
            if (op.inverting > 0)
                A (source, op.inverting - 1) += op.openLoopGain;
            return A;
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
template <typename T, int NumNodes, int NumPorts, typename PortResistances>
double deriveRtypeScattering (const RtypeNetwork<NumNodes, NumPorts>& network,
                              const PortResistances& portResistances,
                              int upPortIndex,
                              ScatteringMatrix<T, NumPorts>& S)
{
    using System = detail::RtypeSystem<NumNodes, NumPorts>;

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
    The ImpedanceCalc of an R-type adaptor or root whose network is
    Circuit::network (a static constexpr RtypeNetwork): derives S from the
    present port resistances and sets the up port's resistance.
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
