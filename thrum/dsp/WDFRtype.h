#pragma once

#include <array>
#include <cassert>
#include <xsimd/xsimd.hpp>

#include "WDFBase.h"

/**
    R-type junctions: an N-port adaptor whose scattering matrix comes from the
    circuit (bridges, op-amp sub-circuits and other topologies that series and
    parallel adaptors cannot express).

    Index convention, used everywhere in this library:
        outgoing[i] = sum over j of S(i, j) x incoming[j]
    i is the port whose wave leaves the junction, j the port whose wave enters
    it. For a junction with node-port incidence matrix Q and port conductances
    Gd = diag (1 / R), S = 2 Q^T (Q Gd Q^T)^-1 Q Gd - I; equivalently, drive
    port j with a unit incident wave, every other port by its resistance, and
    S(i, j) = 2 V_i - (1 if i == j else 0).

    Circuits fill S only through ScatteringMatrix::set (OutgoingPort {i},
    IncidentPort {j}, value): the two indices have different types, so
    swapping them does not compile.
*/
namespace ferrox::wdft
{
/** Names the port whose wave leaves the junction (the row of S). */
struct OutgoingPort
{
    int index;
};

/** Names the port whose wave enters the junction (the column of S). */
struct IncidentPort
{
    int index;
};

/**
    Scattering matrix of an R-type junction. Stored column by column (one
    column per incident port), each column padded to a multiple of four
    entries, so the scatter is one vector multiply-add per incident port and
    per four outgoing ports.
*/
template <typename T, int NumPorts>
class ScatteringMatrix
{
public:
    static constexpr int numPorts = NumPorts;
    static constexpr int paddedSize = (NumPorts + 3) / 4 * 4;

    using WaveVector = std::array<T, (size_t) paddedSize>;

    void set (OutgoingPort outgoing, IncidentPort incident, T value) noexcept
    {
        columns[(size_t) incident.index][(size_t) outgoing.index] = value;
    }

    T get (OutgoingPort outgoing, IncidentPort incident) const noexcept
    {
        return columns[(size_t) incident.index][(size_t) outgoing.index];
    }

    /** outgoing = S x incoming, over all ports (the padding entries stay 0). */
    inline void scatter (const WaveVector& incoming, WaveVector& outgoing) const noexcept
    {
        using Batch = xsimd::batch<T, xsimd::sse2>;
        static_assert (paddedSize % (int) Batch::size == 0);

        for (size_t row = 0; row < (size_t) paddedSize; row += Batch::size)
        {
            auto sum = Batch ((T) 0);
            for (size_t col = 0; col < (size_t) NumPorts; ++col)
                sum = xsimd::fma (Batch::load_aligned (&columns[col][row]), Batch (incoming[col]), sum);
            sum.store_aligned (&outgoing[row]);
        }
    }

    /**
        Row outgoing of S x incoming without the column skipped, summed in the order scatter() sums
        it: where that column's entry is 0 (an adapted up port), the same value as scatter() gives.
    */
    inline T rowWithout (OutgoingPort outgoing, IncidentPort skipped, const WaveVector& incoming) const noexcept
    {
        auto sum = (T) 0;
        for (int col = 0; col < NumPorts; ++col)
            if (col != skipped.index)
                sum = sum + columns[(size_t) col][(size_t) outgoing.index] * incoming[(size_t) col];
        return sum;
    }

private:
    alignas (16) std::array<WaveVector, (size_t) NumPorts> columns {};
};

namespace detail
{
    /** Junction index of the k-th connected element: the up port is inserted at UpPortIndex. */
    template <int UpPortIndex>
    constexpr int junctionIndex (int k) noexcept
    {
        return (UpPortIndex >= 0 && k >= UpPortIndex) ? k + 1 : k;
    }

    /** Resistances of the ports of a junction, by junction index; the up port (if any) is left as given. */
    template <typename T, int NumPorts, int UpPortIndex, typename Tuple>
    inline std::array<T, (size_t) NumPorts> collectPortResistances (Tuple& ports, T upPortResistance) noexcept
    {
        std::array<T, (size_t) NumPorts> resistances {};
        if constexpr (UpPortIndex >= 0)
            resistances[(size_t) UpPortIndex] = upPortResistance;

        forEachInTuple (ports, [&] (auto& port, auto k) {
            resistances[(size_t) junctionIndex<UpPortIndex> (k)] = port.wdf.R;
        });
        return resistances;
    }
} // namespace detail

//==============================================================================
/** When the wave an R-type adaptor sends up is formed. */
enum class UpWave
{
    /**
        From the previous sample's scatter: the wave sent up lags the
        children's waves by one sample. The op-amp clippers are built and
        tuned around that delay.
    */
    previousScatter,
    /**
        From this sample's children: their waves through the up port's row of
        S, known before the parent answers because the up port is adapted
        (S(up, up) = 0). A tree of linear elements is then the exact bilinear
        image of its circuit.
    */
    present,
};

/**
    R-type adaptor inside a tree, with one upward port.

    The junction's ports are the connected elements in template order with the
    upward port inserted at UpPortIndex. The circuit's ImpedanceCalc provides
        template <typename RType> static void calcImpedance (RType& rtype);
    which reads rtype.getPortResistances(), fills rtype.S and sets rtype.wdf.R
    to the resistance the junction presents at its upward port (which makes
    that port reflection-free; the adaptor then stores S(up, up) = 0 and G).

    reflected() gathers the children's waves and sends up the wave Timing
    names; incident() scatters every wave down. Circuits name the adaptor by
    one of the two aliases below.
*/
template <typename T, int UpPortIndex, UpWave Timing, typename ImpedanceCalcType, typename... PortTypes>
class TimedRtypeAdaptor final : public BaseWDF
{
public:
    static constexpr int numPorts = (int) sizeof...(PortTypes) + 1;
    static constexpr int upPortIndex = UpPortIndex;
    static_assert (UpPortIndex >= 0 && UpPortIndex < numPorts, "The up port must be one of the junction's ports");

    using Matrix = ScatteringMatrix<T, numPorts>;

    explicit TimedRtypeAdaptor (PortTypes&... ports) : downPorts (ports...)
    {
        detail::forEachInTuple (downPorts, [this] (auto& port, auto) { port.connectToParent (this); });
        calcImpedance();
    }

    void calcImpedance() override
    {
        ImpedanceCalcType::calcImpedance (*this);
        S.set (OutgoingPort { UpPortIndex }, IncidentPort { UpPortIndex }, (T) 0);
        wdf.G = (T) 1 / wdf.R;
    }

    /** Port resistances by junction index; the up-port entry holds the present wdf.R. */
    std::array<T, (size_t) numPorts> getPortResistances() const noexcept
    {
        return detail::collectPortResistances<T, numPorts, UpPortIndex> (downPorts, wdf.R);
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        incoming[(size_t) UpPortIndex] = x;
        S.scatter (incoming, outgoing);

        if constexpr (Timing == UpWave::previousScatter)
        {
            // The up port is adapted (S(up, up) = 0), so the wave sent up next does not depend on x. The same
            // sum without x's column takes it off the scatter's result: the next sample's diode solve need not
            // wait for this sample's scatter.
            outgoing[(size_t) UpPortIndex] = upRow();
        }

        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) {
            port.incident (outgoing[(size_t) detail::junctionIndex<UpPortIndex> (k)]);
        });
    }

    inline T reflected() noexcept
    {
        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) {
            incoming[(size_t) detail::junctionIndex<UpPortIndex> (k)] = port.reflected();
        });

        if constexpr (Timing == UpWave::present)
            wdf.b = upRow();
        else
            wdf.b = outgoing[(size_t) UpPortIndex];
        return wdf.b;
    }

    /**
        Row `row` of S over the waves the last reflected() gathered, without
        the up port's column: what the next incident() sends to that port,
        less S(row, up) times the wave it brings.
    */
    T gatheredRow (OutgoingPort row) const noexcept { return S.rowWithout (row, IncidentPort { UpPortIndex }, incoming); }

    /** The wave the adaptor sends up in the next sample, formed in this sample's scatter. */
    T getUpState() const noexcept
    {
        static_assert (Timing == UpWave::previousScatter, "only the delayed up wave is a state");
        return outgoing[(size_t) UpPortIndex];
    }

    void setUpState (T wave) noexcept
    {
        static_assert (Timing == UpWave::previousScatter, "only the delayed up wave is a state");
        outgoing[(size_t) UpPortIndex] = wave;
    }

    WDFMembers<T> wdf;
    Matrix S;

private:
    /** The up port's row of S over the gathered waves (its own column is 0). */
    inline T upRow() const noexcept { return S.rowWithout (OutgoingPort { UpPortIndex }, IncidentPort { UpPortIndex }, incoming); }

    std::tuple<PortTypes&...> downPorts;
    alignas (16) typename Matrix::WaveVector incoming {};
    alignas (16) typename Matrix::WaveVector outgoing {};
};

/** The R-type adaptor whose up wave lags by a sample (UpWave::previousScatter): the drive circuits' junction. */
template <typename T, int UpPortIndex, typename ImpedanceCalcType, typename... PortTypes>
using RtypeAdaptor = TimedRtypeAdaptor<T, UpPortIndex, UpWave::previousScatter, ImpedanceCalcType, PortTypes...>;

/** The R-type adaptor that sends up this sample's wave (UpWave::present): the junction of a linear tree. */
template <typename T, int UpPortIndex, typename ImpedanceCalcType, typename... PortTypes>
using LinearRtypeAdaptor = TimedRtypeAdaptor<T, UpPortIndex, UpWave::present, ImpedanceCalcType, PortTypes...>;

//==============================================================================
/**
    R-type junction at the root of a tree: every port is a connected element,
    in template order. The circuit's ImpedanceCalc fills S (see RtypeAdaptor,
    without the up port).

    compute() scatters the waves gathered at the end of the previous call,
    then hands every port its wave and gathers its answer: a source value set
    before compute() enters the junction one sample later.
*/
template <typename T, typename ImpedanceCalcType, typename... PortTypes>
class RootRtypeAdaptor final : public RootWDF
{
public:
    static constexpr int numPorts = (int) sizeof...(PortTypes);

    using Matrix = ScatteringMatrix<T, numPorts>;

    explicit RootRtypeAdaptor (PortTypes&... ports) : downPorts (ports...)
    {
        detail::forEachInTuple (downPorts, [this] (auto& port, auto) { port.connectToParent (this); });
        calcImpedance();
    }

    void calcImpedance() override { ImpedanceCalcType::calcImpedance (*this); }

    /** Port resistances by junction index (template order). */
    std::array<T, (size_t) numPorts> getPortResistances() const noexcept
    {
        return detail::collectPortResistances<T, numPorts, -1> (downPorts, (T) 0);
    }

    inline void compute() noexcept
    {
        S.scatter (incoming, outgoing);

        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) {
            port.incident (outgoing[(size_t) k]);
            incoming[(size_t) k] = port.reflected();
        });
    }

    /**
        Gathers every port's present reflected wave again, as compute() does at
        its end: call it after presetting the ports' states, so that the next
        compute() scatters those states rather than the ones before.
    */
    void gatherReflectedWaves() noexcept
    {
        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) { incoming[(size_t) k] = port.reflected(); });
    }

    Matrix S;

private:
    std::tuple<PortTypes&...> downPorts;
    alignas (16) typename Matrix::WaveVector incoming {};
    alignas (16) typename Matrix::WaveVector outgoing {};
};
//==============================================================================
/**
    R-type junction at the root of a tree whose remaining NumUpPorts ports are
    closed by one multi-port nonlinear element (a triode's grid-cathode and
    plate-cathode ports, say) instead of by subtrees.

    Junction indices: the up ports 0 .. NumUpPorts - 1, then the connected
    elements in template order. The closing element stands for itself
    together with the junction's reflection of its own waves, so the block of
    S from the up ports to the up ports is zero by construction: the waves
    sent to the element depend on the subtrees' waves alone, and the element
    is evaluated once per sample without an implicit loop. The remaining
    coefficients (up rows over the subtree columns, and the subtree rows over
    every column) are what the circuit's ImpedanceCalc fills through set():
        template <typename Adaptor> static void calcImpedance (Adaptor& adaptor);
    reading adaptor.getPortResistances() (the subtrees') and
    adaptor.getSampleRate().

    The closing element provides
        void compute (const std::array<T, NumUpPorts>& incident, std::array<T, NumUpPorts>& reflected);
    and is held by reference (several adaptors may share one stateless element).

    compute() runs one sample: gather the subtrees' waves, scatter them up,
    evaluate the element, scatter everything down, hand each subtree its wave.
*/
template <typename T, int NumUpPorts, typename ImpedanceCalcType, typename RootType, typename... PortTypes>
class RtypeAdaptorMultN final : public RootWDF
{
public:
    static constexpr int numUpPorts = NumUpPorts;
    static constexpr int numDownPorts = (int) sizeof...(PortTypes);
    static constexpr int numPorts = NumUpPorts + numDownPorts;
    static_assert (NumUpPorts > 0 && numDownPorts > 0);

    using UpWaves = std::array<T, (size_t) NumUpPorts>;

    RtypeAdaptorMultN (RootType& rootElement, PortTypes&... ports) : root (rootElement), downPorts (ports...)
    {
        detail::forEachInTuple (downPorts, [this] (auto& port, auto) { port.connectToParent (this); });
        calcImpedance();
    }

    void calcImpedance() override { ImpedanceCalcType::calcImpedance (*this); }

    /** The rate the ImpedanceCalc reads; the next impedance change uses it. */
    void setSampleRate (T newSampleRate) noexcept { sampleRate = newSampleRate; }
    [[nodiscard]] T getSampleRate() const noexcept { return sampleRate; }

    /** Port resistances of the connected elements, in template order. */
    [[nodiscard]] std::array<T, (size_t) numDownPorts> getPortResistances() const noexcept
    {
        std::array<T, (size_t) numDownPorts> resistances {};
        detail::forEachInTuple (downPorts, [&] (auto& port, auto k) { resistances[(size_t) k] = port.wdf.R; });
        return resistances;
    }

    /** Sets one coefficient (junction indices); the up-to-up block is fixed at zero and cannot be set. */
    void set (OutgoingPort outgoing, IncidentPort incident, T value) noexcept
    {
        if (outgoing.index >= NumUpPorts)
            downRows[(size_t) (outgoing.index - NumUpPorts)][(size_t) incident.index] = value;
        else if (incident.index >= NumUpPorts)
            upRows[(size_t) outgoing.index][(size_t) (incident.index - NumUpPorts)] = value;
        else
            assert (false && "the up-to-up block is zero by construction");
    }

    [[nodiscard]] T get (OutgoingPort outgoing, IncidentPort incident) const noexcept
    {
        if (outgoing.index < NumUpPorts)
            return incident.index < NumUpPorts ? (T) 0 : upRows[(size_t) outgoing.index][(size_t) (incident.index - NumUpPorts)];
        return downRows[(size_t) (outgoing.index - NumUpPorts)][(size_t) incident.index];
    }

    inline void compute() noexcept
    {
        // Junction order: the element's reflected waves first, then the subtrees'.
        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) { waves[(size_t) (NumUpPorts + k)] = port.reflected(); });

        for (size_t u = 0; u < (size_t) NumUpPorts; ++u)
        {
            T sum = (T) 0;
            for (size_t k = 0; k < (size_t) numDownPorts; ++k)
                sum += upRows[u][k] * waves[(size_t) NumUpPorts + k];
            toElement[u] = sum;
        }

        root.compute (toElement, fromElement);
        for (size_t u = 0; u < (size_t) NumUpPorts; ++u)
            waves[u] = fromElement[u];

        detail::forEachInTuple (downPorts, [this] (auto& port, auto k) {
            const auto& row = downRows[(size_t) k];
            T sum = (T) 0;
            for (size_t j = 0; j < (size_t) numPorts; ++j)
                sum += row[j] * waves[j];
            port.incident (sum);
        });
    }

    /** The waves sent to the closing element, and what it reflected, in the last compute(). */
    [[nodiscard]] const UpWaves& getWavesToElement() const noexcept { return toElement; }
    [[nodiscard]] const UpWaves& getWavesFromElement() const noexcept { return fromElement; }

private:
    RootType& root;
    std::tuple<PortTypes&...> downPorts;
    T sampleRate = (T) 48000;

    std::array<std::array<T, (size_t) numDownPorts>, (size_t) NumUpPorts> upRows {};
    std::array<std::array<T, (size_t) numPorts>, (size_t) numDownPorts> downRows {};

    std::array<T, (size_t) numPorts> waves {};
    UpWaves toElement {};
    UpWaves fromElement {};
};
} // namespace ferrox::wdft
