#pragma once

#include <Eigen/Dense>

#include <array>

/**
    A nonlinear nodal model of a two-transistor wah circuit (an inductor, a
    100 kOhm pedal potentiometer, a 9 V supply), discretised by the
    trapezoidal rule into a state-space system (the nodal DK method) and
    solved per sample by Newton's method on the four transistor port
    voltages.

    The input sample is a voltage at the circuit's input, the output the
    voltage at its output node. All circuit arithmetic is in double
    precision. prepare() does the one 15 x 15 inversion; a pot move is a
    rank-2 correction of the pot-free matrices; nothing allocates. Both
    channels share the pot but keep their own state.

    Audio thread only, as its owner calls it.
*/
class WahCircuitModel
{
public:
    static constexpr int numNodes = 13;
    static constexpr int numResistors = 10;
    static constexpr int numStates = 6;
    static constexpr int numPorts = 4;
    static constexpr int numPotLegs = 2;
    static constexpr int numSources = 2;
    static constexpr int systemSize = numNodes + numSources;
    static constexpr int numChannels = 2;
    static constexpr int ground = -1;

    static constexpr double supplyVoltage = 9.0;
    static constexpr double potResistance = 100000.0;
    static constexpr int outputNode = 7;
    static constexpr int maxNewtonIterations = 8;
    static constexpr double newtonTolerance = 0.01; ///< Volts, summed over the four ports' steps.

    /**
        An output beyond this (volts) means the Newton solve ran away: the
        9 V circuit's output stays within a few volts even for inputs of tens
        of volts, while the failed solves of hot noise give 1e50 V and more.
    */
    static constexpr double maxOutputVoltage = 100.0;

    /** A two-terminal element: its value and the nodes its +1 and -1 sit at (ground: -1). */
    struct Element
    {
        double value;
        int first;
        int second;
    };

    static constexpr std::array<Element, numResistors> resistors { {
        { 68.0e3, 0, 1 },
        { 22.0e3, 12, 3 },
        { 390.0, 4, ground },
        { 470.0e3, 3, 5 },
        { 470.0e3, 3, 9 },
        { 1.5e3, 2, 6 },
        { 33.0e3, 5, 6 },
        { 82.0e3, 5, ground },
        { 10.0e3, 11, ground },
        { 1.0e3, 12, 10 },
    } };

    /** Capacitors in farads, then the inductor in henries: the order of the state vector. */
    static constexpr std::array<Element, numStates> storingElements { {
        { 10.0e-9, 2, 1 },
        { 4.7e-6, 5, ground },
        { 10.0e-9, 6, 11 },
        { 220.0e-9, 3, 7 },
        { 220.0e-9, 8, 9 },
        { 0.5, 5, 6 },
    } };
    static constexpr int inductorIndex = 5;

    /** Collector to base and collector to emitter of Q1, then of Q2 (values unused). */
    static constexpr std::array<Element, numPorts> transistorPorts { {
        { 0.0, 3, 2 },
        { 0.0, 3, 4 },
        { 0.0, 10, 9 },
        { 0.0, 10, 11 },
    } };

    /** The lower leg (wiper to ground) and the upper leg (output node to wiper). */
    static constexpr std::array<Element, numPotLegs> potLegs { {
        { 0.0, 8, ground },
        { 0.0, 7, 8 },
    } };

    /** The input source's node and the supply's node. */
    static constexpr std::array<int, numSources> sourceNodes { 0, 12 };

    using StateMatrix = Eigen::Matrix<double, numStates, numStates>;
    using StateSourceMatrix = Eigen::Matrix<double, numStates, numSources>;
    using StatePortMatrix = Eigen::Matrix<double, numStates, numPorts>;
    using OutputStateMatrix = Eigen::Matrix<double, 1, numStates>;
    using OutputSourceMatrix = Eigen::Matrix<double, 1, numSources>;
    using OutputPortMatrix = Eigen::Matrix<double, 1, numPorts>;
    using PortStateMatrix = Eigen::Matrix<double, numPorts, numStates>;
    using PortSourceMatrix = Eigen::Matrix<double, numPorts, numSources>;
    using PortMatrix = Eigen::Matrix<double, numPorts, numPorts>;
    using StateVector = Eigen::Matrix<double, numStates, 1>;
    using PortVector = Eigen::Matrix<double, numPorts, 1>;

    /** The discrete state-space system: x' = A x + B u + C i, y = D x + E u + F i, port voltages G x + H u + K i. */
    struct StateSpace
    {
        StateMatrix A;
        StateSourceMatrix B;
        StatePortMatrix C;
        OutputStateMatrix D;
        OutputSourceMatrix E;
        OutputPortMatrix F;
        PortStateMatrix G;
        PortSourceMatrix H;
        PortMatrix K;
    };

    /** A coefficient or a value for both channels, one per SSE2 lane. */
    struct alignas (16) LanePair
    {
        double lane[2];
    };

    WahCircuitModel();

    /** Builds every pot-free matrix for this rate and puts both channels to their start values. */
    void prepare (double modelRate);

    /** The rank-2 update of the current matrices for the two pot legs in ohms (both must be positive); legs as they are cost nothing. */
    void setPotResistances (double lowerLeg, double upperLeg) noexcept;

    /** One sample of one channel (0 or 1), advancing that channel's state. */
    double processSample (int channel, double vin) noexcept;

    /**
        A block of both channels in place, channel 0 in the first buffer: the
        two channels' steps run side by side, each exactly as processBlock
        would run it alone (its own Newton iterations, its own stop).
    */
    void processBlockPair (float* channel0, float* channel1, int numSamples) noexcept;

    /**
        A block of one channel (0 or 1) in place: processSample's step, except
        that within the block a junction exponential that moved little is the
        last one times the exponential of the change (equal within an ulp or two).
    */
    void processBlock (int channel, float* samples, int numSamples) noexcept;

    /** Puts both channels back to their start values: no stored charge, the Newton guesses at the bias. */
    void reset() noexcept;

    /** Puts one channel back to its start values. */
    void resetChannel (int channel) noexcept;

    /** Gives one channel the other's state, as if it had run the same samples. */
    void copyChannelState (int from, int to) noexcept { channels[(size_t) to] = channels[(size_t) from]; }

    /** The current matrices; the supply column of B, E and H holds the 9 V supply. */
    [[nodiscard]] const StateSpace& getStateSpace() const noexcept { return current; }

    [[nodiscard]] const StateVector& getState (int channel) const noexcept { return channels[(size_t) channel].x; }
    [[nodiscard]] const PortVector& getPortVoltages (int channel) const noexcept { return channels[(size_t) channel].v; }

    /** Port voltages the Newton solve starts from after a reset. */
    static PortVector startPortVoltages() noexcept;

private:
    struct ChannelState
    {
        StateVector x;
        PortVector v;

        // The port currents at v and the junction exponentials they came
        // from (base-emitter, base-collector of each transistor; the
        // Jacobian is built from them): the next sample's Newton solve
        // starts there.
        PortVector i;
        std::array<double, 2> forwardExp {};
        std::array<double, 2> reverseExp {};
        bool collectorJunctionsOff = false;
    };

    struct LaneState;

    /** Both channels' states side by side, and back. */
    void loadLanes (LaneState& lanes, int channelInLane0, int channelInLane1) const noexcept;
    void storeLane (const LaneState& lanes, int lane, int channel) noexcept;

    /** Port currents (Ebers-Moll, both transistors) at each lane's v. */
    static void portCurrents (LaneState& lanes) noexcept;

    /** One sample of both lanes; the outputs of lanes 0 and 1. */
    void stepLanes (LaneState& lanes, double vin0, double vin1, double& y0, double& y1) const noexcept;

    /** The Newton step J^-1 r of one lane with the whole Jacobian, by elimination; false on a singular system. */
    bool solveFullStep (const std::array<double, 2>& forwardExp, const std::array<double, 2>& reverseExp, const PortVector& residual,
                        PortVector& step) const noexcept;

    StateSpace potFree {};
    StateSpace current {};

    // Coupling of the pot legs into the system through S0^-1.
    Eigen::Matrix<double, numPotLegs, numPotLegs> potQ;
    Eigen::Matrix<double, numStates, numPotLegs> potTX;
    Eigen::Matrix<double, 1, numPotLegs> potTO;
    Eigen::Matrix<double, numPorts, numPotLegs> potTN;
    Eigen::Matrix<double, numPotLegs, numSources> potVU;
    StateVector twoZGX;

    // While both base-collector junctions are reverse biased, di/dv is
    // rank 2 (one forward term per transistor, g xf u w^T with
    // u = [1/bf, -(1 + 1/bf)], w = [-1, 1]), so J = K di/dv - I = -I + KU S W^T
    // and its inverse needs only (I - S W^T K U)^-1, a 2 x 2 matrix:
    // rankTwoKU = K U (4 x 2) and rankTwoC = W^T K U, rebuilt with K.
    Eigen::Matrix<double, numPorts, 2> rankTwoKU;
    Eigen::Matrix2d rankTwoC;

    // The current matrices again, each coefficient in both lanes, row by row;
    // the source columns split into the input's and the supply's.
    struct LaneMatrices
    {
        LanePair A[numStates][numStates], Bin[numStates], Bsupply[numStates], C[numStates][numPorts];
        LanePair D[numStates], Ein, Esupply, F[numPorts];
        LanePair G[numPorts][numStates], Hin[numPorts], Hsupply[numPorts], K[numPorts][numPorts];
        LanePair KU[numPorts][2], rankTwoC[2][2];
    };
    LaneMatrices laneMatrices {};

    // The legs the current matrices were built for: a pot at rest costs no update.
    double currentLowerLeg = -1.0;
    double currentUpperLeg = -1.0;

    std::array<ChannelState, numChannels> channels {};
};
