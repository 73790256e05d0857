#pragma once

#include "ToneStackReference.h"

namespace tone_test {
/**
    Port voltages (+ node minus - node) of a bridge whose ports are
    impedances Z, except that one port also holds a source: there the port
    voltage is E + Z i, with i the current that leaves the + node into it.
    Solved by complex nodal analysis, KCL Q Y (Q^T e - E) = 0.
*/
inline Eigen::VectorXcd solveBridge (const Eigen::MatrixXd& incidence, const std::vector<Complex>& Z, int sourcePort, Complex E)
{
    const Eigen::MatrixXcd Q = incidence.cast<Complex>();
    const auto numPorts = (Eigen::Index) Z.size();
    Eigen::VectorXcd Y (numPorts);
    for (Eigen::Index k = 0; k < numPorts; ++k)
        Y (k) = 1.0 / Z[(size_t) k];

    Eigen::VectorXcd sources = Eigen::VectorXcd::Zero (numPorts);
    sources (sourcePort) = E;
    const Eigen::MatrixXcd nodal = Q * Y.asDiagonal() * Q.transpose();
    const Eigen::VectorXcd e = nodal.partialPivLu().solve (Q * Y.asDiagonal() * sources);
    return Q.transpose() * e;
}

/** Every entry of S S - I, the largest in magnitude: S of a lossless junction is an involution. */
template <int NumPorts>
double involutionError (const ferrox::wdft::ScatteringMatrix<double, NumPorts>& S)
{
    Eigen::Matrix<double, NumPorts, NumPorts> M;
    for (int i = 0; i < NumPorts; ++i)
        for (int j = 0; j < NumPorts; ++j)
            M (i, j) = S.get (ferrox::wdft::OutgoingPort { i }, ferrox::wdft::IncidentPort { j });
    return (M * M - Eigen::Matrix<double, NumPorts, NumPorts>::Identity()).cwiseAbs().maxCoeff();
}

/** The largest difference between S and the matrix of the nodal formula. */
template <int NumPorts>
double distanceToReference (const ferrox::wdft::ScatteringMatrix<double, NumPorts>& S, const Eigen::MatrixXd& expected)
{
    double worst = 0.0;
    for (int i = 0; i < NumPorts; ++i)
        for (int j = 0; j < NumPorts; ++j)
            worst = std::max (worst, std::abs (S.get (ferrox::wdft::OutgoingPort { i }, ferrox::wdft::IncidentPort { j }) - expected (i, j)));
    return worst;
}
} // namespace tone_test
