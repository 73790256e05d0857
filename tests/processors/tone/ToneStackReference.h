#pragma once

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include <dsp/WDFTestSupport.h>

/**
    Analog references for the passive tone stacks: complex nodal analysis of a
    junction of two-terminal branches driven by an ideal source on port 0, and
    the steady-state gain of a digital network measured with a sine.
*/
namespace tone_test
{
using Complex = std::complex<double>;

/** A branch from its first node to its second (node 0 is ground) with its impedance. */
struct Branch
{
    int first;
    int second;
    Complex impedance;
};

/**
    Node potentials (index 0 ground, then nodes 1..numNodes) of a network
    whose branch 0 is an ideal 1 V source from its first node to its second;
    the other branches are impedances. Modified nodal analysis: the node
    potentials and the source current, one dense complex solve.
*/
inline std::vector<Complex> solveNodePotentials (int numNodes, const std::vector<Branch>& branches)
{
    const int size = numNodes + 1;
    Eigen::MatrixXcd A = Eigen::MatrixXcd::Zero (size, size);
    Eigen::VectorXcd b = Eigen::VectorXcd::Zero (size);
    for (size_t k = 1; k < branches.size(); ++k)
    {
        const auto [p, q, z] = branches[k];
        const auto y = 1.0 / z;
        if (p > 0)
            A (p - 1, p - 1) += y;
        if (q > 0)
            A (q - 1, q - 1) += y;
        if (p > 0 && q > 0)
        {
            A (p - 1, q - 1) -= y;
            A (q - 1, p - 1) -= y;
        }
    }
    const auto [sp, sq, unused] = branches[0];
    if (sp > 0)
    {
        A (sp - 1, numNodes) += 1.0;
        A (numNodes, sp - 1) += 1.0;
    }
    if (sq > 0)
    {
        A (sq - 1, numNodes) -= 1.0;
        A (numNodes, sq - 1) -= 1.0;
    }
    b (numNodes) = 1.0;
    const Eigen::VectorXcd x = A.partialPivLu().solve (b);

    std::vector<Complex> potentials { 0.0 };
    for (int node = 0; node < numNodes; ++node)
        potentials.push_back (x (node));
    return potentials;
}

/**
    Port voltages (first node minus second) of a network whose port 0 is an
    ideal 1 V source from node first to node second of branches[0]; the other
    branches are impedances. Nodes 1..numNodes.
*/
inline std::vector<Complex> solvePortVoltages (int numNodes, const std::vector<Branch>& branches)
{
    const auto e = solveNodePotentials (numNodes, branches);
    std::vector<Complex> v;
    for (const auto& branch : branches)
        v.push_back (e[(size_t) branch.first] - e[(size_t) branch.second]);
    return v;
}

/** The analog angular frequency that a bilinear (undelayed) discretisation at fs maps the digital frequency f to. */
inline double warpedOmega (double f, double fs) { return 2.0 * fs * std::tan (wdf_test::pi * f / fs); }

inline Complex capacitor (double C, double w) { return 1.0 / Complex (0.0, w * C); }

/** Node-port incidence (ground row removed) from a port table of (first, second) nodes. */
template <size_t NumPorts>
Eigen::MatrixXd incidenceOf (int numNodes, const std::array<std::pair<int, int>, NumPorts>& ports)
{
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero (numNodes, (Eigen::Index) NumPorts);
    for (size_t k = 0; k < NumPorts; ++k)
    {
        if (ports[k].first > 0)
            q (ports[k].first - 1, (Eigen::Index) k) += 1.0;
        if (ports[k].second > 0)
            q (ports[k].second - 1, (Eigen::Index) k) -= 1.0;
    }
    return q;
}

/** Resistance seen into port 0 with every other port by its resistance. */
inline double upResistance (const Eigen::MatrixXd& incidence, const Eigen::VectorXd& resistances)
{
    const auto others = incidence.rightCols (incidence.cols() - 1);
    const Eigen::MatrixXd g = resistances.tail (resistances.size() - 1).cwiseInverse().asDiagonal();
    const Eigen::VectorXd q0 = incidence.col (0);
    return q0.dot ((others * g * others.transpose()).inverse() * q0);
}

/**
    Complex gain of process at frequency f: a sine of f through it for
    settle + an analysed whole number of cycles, output phasor over input
    phasor.
*/
template <typename Process>
Complex measuredResponse (Process&& process, double f, double fs)
{
    const int cycles = std::max (4, (int) std::round (f * 0.1));
    const int samplesPerWindow = (int) std::round (cycles * fs / f);
    const auto fExact = cycles * fs / samplesPerWindow;
    const auto settle = (int) fs / 5;

    std::vector<double> input ((size_t) samplesPerWindow), window ((size_t) samplesPerWindow);
    for (int n = 0; n < settle + samplesPerWindow; ++n)
    {
        const auto x = std::sin (2.0 * wdf_test::pi * fExact * n / fs);
        const auto y = process ((float) x);
        if (n >= settle)
        {
            input[(size_t) (n - settle)] = x;
            window[(size_t) (n - settle)] = y;
        }
    }
    return wdf_test::phasorOf (window, cycles) / wdf_test::phasorOf (input, cycles);
}

/** Gain (linear magnitude) of process at frequency f. */
template <typename Process>
double measuredGain (Process&& process, double f, double fs)
{
    return std::abs (measuredResponse (std::forward<Process> (process), f, fs));
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace tone_test
