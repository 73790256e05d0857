#pragma once

#include "WDFBase.h"

/**
    Three-port series and parallel adaptors (two children, one port up) and the
    polarity inverter. Their up port is always adapted (reflection-free), so the
    reflected wave depends on the children's waves only and the tree can be
    evaluated leaves-first, root, then leaves again.
*/
namespace ferrox::wdft
{
namespace detail
{
    /** What the series and parallel adaptors share: two children and the up port's waves. */
    template <typename T, typename Port1Type, typename Port2Type>
    class TwoPortAdaptor : public BaseWDF
    {
    public:
        Port1Type& port1;
        Port2Type& port2;

        WDFMembers<T> wdf;

    protected:
        TwoPortAdaptor (Port1Type& p1, Port2Type& p2) : port1 (p1), port2 (p2)
        {
            port1.connectToParent (this);
            port2.connectToParent (this);
        }
    };
} // namespace detail

/**
    Series adaptor. The three ports carry one current and their voltages sum to
    zero around the loop, so the up port sees -(v1 + v2): under an ideal
    voltage source the children take the negated voltage.
*/
template <typename T, typename Port1Type, typename Port2Type>
class WDFSeriesT final : public detail::TwoPortAdaptor<T, Port1Type, Port2Type>
{
    using Base = detail::TwoPortAdaptor<T, Port1Type, Port2Type>;

public:
    WDFSeriesT (Port1Type& p1, Port2Type& p2) : Base (p1, p2) { calcImpedance(); }

    void calcImpedance() override
    {
        wdf.R = port1.wdf.R + port2.wdf.R;
        wdf.G = (T) 1 / wdf.R;
        port1Reflect = port1.wdf.R / wdf.R;
    }

    inline void incident (T x) noexcept
    {
        const auto b1 = port1.wdf.b;
        const auto t = b1 - port1Reflect * (x + b1 + port2.wdf.b);
        port1.incident (t);
        port2.incident (-(x + t));
        wdf.a = x;
    }

    inline T reflected() noexcept
    {
        port1.reflected();
        port2.reflected();
        wdf.b = -(port1.wdf.b + port2.wdf.b);
        return wdf.b;
    }

    using Base::port1;
    using Base::port2;
    using Base::wdf;

private:
    T port1Reflect {};
};

//==============================================================================
/** Parallel adaptor: the three ports share one voltage. */
template <typename T, typename Port1Type, typename Port2Type>
class WDFParallelT final : public detail::TwoPortAdaptor<T, Port1Type, Port2Type>
{
    using Base = detail::TwoPortAdaptor<T, Port1Type, Port2Type>;

public:
    WDFParallelT (Port1Type& p1, Port2Type& p2) : Base (p1, p2) { calcImpedance(); }

    void calcImpedance() override
    {
        wdf.G = port1.wdf.G + port2.wdf.G;
        wdf.R = (T) 1 / wdf.G;
        port1Reflect = port1.wdf.G / wdf.G;
    }

    inline void incident (T x) noexcept
    {
        const auto t = x + wdf.b - port2.wdf.b;
        port1.incident (bDiff + t);
        port2.incident (t);
        wdf.a = x;
    }

    inline T reflected() noexcept
    {
        port1.reflected();
        port2.reflected();
        bDiff = port2.wdf.b - port1.wdf.b;
        wdf.b = port2.wdf.b - port1Reflect * bDiff;
        return wdf.b;
    }

    using Base::port1;
    using Base::port2;
    using Base::wdf;

private:
    T port1Reflect {};
    T bDiff {};
};

//==============================================================================
/** Flips the orientation of the element below: its voltage and current change sign. */
template <typename T, typename PortType>
class PolarityInverterT final : public BaseWDF
{
public:
    explicit PolarityInverterT (PortType& p) : port (p)
    {
        port.connectToParent (this);
        calcImpedance();
    }

    void calcImpedance() override
    {
        wdf.R = port.wdf.R;
        wdf.G = (T) 1 / wdf.R;
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        port.incident (-x);
    }

    inline T reflected() noexcept
    {
        wdf.b = -port.reflected();
        return wdf.b;
    }

    WDFMembers<T> wdf;

private:
    PortType& port;
};
} // namespace ferrox::wdft
