#pragma once

#include <cmath>

#include "WDFBase.h"
#include "WDFOmega.h"

/**
    Roots of a wave-digital tree. A sample runs: child reflected(), root
    incident (child's b), root reflected(), child incident (root's b).
*/
namespace ferrox::wdft
{
/** Ideal voltage source: fixes the port voltage to Vs whatever the current. */
template <typename T, typename NextType>
class IdealVoltageSourceT final : public RootWDF
{
public:
    explicit IdealVoltageSourceT (NextType& n) : next (n)
    {
        next.connectToParent (this);
        calcImpedance();
    }

    void calcImpedance() override {}

    void setVoltage (T newVoltage) noexcept { Vs = newVoltage; }

    inline void incident (T x) noexcept { wdf.a = x; }

    inline T reflected() noexcept
    {
        wdf.b = -wdf.a + (T) 2 * Vs;
        return wdf.b;
    }

    WDFMembers<T> wdf;

private:
    T Vs = (T) 0;
    NextType& next;
};

//==============================================================================
namespace detail
{
    /** What the diode roots share: the diode model and the incident wave. */
    template <typename T, typename NextType>
    class DiodeRoot : public RootWDF
    {
    public:
        /** Vt is the thermal voltage of one diode; nDiodes in series multiply it. */
        void setDiodeModel (T saturationCurrent, T thermalVoltage, T nDiodes)
        {
            Is = saturationCurrent;
            Vt = nDiodes * thermalVoltage;
            twoVt = (T) 2 * Vt;
            oneOverVt = (T) 1 / Vt;
            calcImpedance();
        }

        inline void incident (T x) noexcept { wdf.a = x; }

        WDFMembers<T> wdf;

    protected:
        explicit DiodeRoot (NextType& n) : next (n) { next.connectToParent (this); }

        T Is {};
        T Vt {};
        T twoVt {};
        T oneOverVt {};
        NextType& next;
    };
} // namespace detail

//==============================================================================
/**
    Single diode, i = Is (exp (v / Vt) - 1), solved in closed form with the
    Wright omega function. The terms that depend on the port resistance below
    (logarithm included) are cached, so a sample costs one omega evaluation.
*/
template <typename T, typename NextType, int Quality = 1, typename OmegaProviderType = ferrox::Omega::Omega>
class DiodeT final : public detail::DiodeRoot<T, NextType>
{
    static_assert (Quality == 1, "Only the first-quality diode formula is provided");
    using Base = detail::DiodeRoot<T, NextType>;

public:
    /** Vt is the thermal voltage of one diode; nDiodes in series multiply it. */
    DiodeT (NextType& n, T saturationCurrent, T thermalVoltage = (T) 0.02585, T nDiodes = (T) 1) : Base (n)
    {
        Base::setDiodeModel (saturationCurrent, thermalVoltage, nDiodes);
    }

    void calcImpedance() override
    {
        const auto Rn = Base::next.wdf.R;
        twoRIs = (T) 2 * Rn * Base::Is;
        RIsOverVt = Base::Is * Rn * Base::oneOverVt;
        logRIsOverVt = std::log (RIsOverVt);
    }

    inline T reflected() noexcept
    {
        wdf.b = wdf.a + twoRIs - Base::twoVt * OmegaProviderType::omega (logRIsOverVt + wdf.a * Base::oneOverVt + RIsOverVt);
        return wdf.b;
    }

    using Base::wdf;

private:
    T twoRIs {};
    T RIsOverVt {};
    T logRIsOverVt {};
};

//==============================================================================
/**
    Antiparallel diode pair. Each polarity is solved as the diode that conducts
    minus the one that blocks, both in closed form with the Wright omega
    function; the two evaluations share one vector computation. The result is
    exactly odd in a.
*/
template <typename T, typename NextType, int Quality = 1, typename OmegaProviderType = ferrox::Omega::Omega>
class DiodePairT final : public detail::DiodeRoot<T, NextType>
{
    static_assert (Quality == 1, "Only the first-quality diode formula is provided");
    using Base = detail::DiodeRoot<T, NextType>;

public:
    /** Vt is the thermal voltage of one diode; nDiodes in series multiply it. */
    DiodePairT (NextType& n, T saturationCurrent, T thermalVoltage = (T) 0.02585, T nDiodes = (T) 1) : Base (n)
    {
        Base::setDiodeModel (saturationCurrent, thermalVoltage, nDiodes);
    }

    void calcImpedance() override
    {
        RIs = Base::next.wdf.R * Base::Is;
        RIsOverVt = RIs * Base::oneOverVt;
        logRIsOverVt = std::log (RIsOverVt);
    }

    inline T reflected() noexcept
    {
        const auto lambda = polarity();
        const auto u = magnitude() * Base::oneOverVt;
        const auto w = OmegaProviderType::omega (ferrox::Omega::makePair (logRIsOverVt + u, logRIsOverVt - u));
        wdf.b = wdf.a - Base::twoVt * lambda * ferrox::Omega::laneDifference<0> (w);
        return wdf.b;
    }

    /**
        reflected() of two pairs at once (the two channels of a stereo circuit): their four omega
        evaluations share one vector computation, lane by lane the same arithmetic, so each pair
        reflects exactly what its own reflected() would.
    */
    static inline void reflectedTogether (DiodePairT& first, DiodePairT& second) noexcept
    {
        if constexpr (std::is_same_v<T, float>)
        {
            const auto lambda0 = first.polarity();
            const auto lambda1 = second.polarity();
            const auto u0 = first.magnitude() * first.oneOverVt;
            const auto u1 = second.magnitude() * second.oneOverVt;
            const auto w = OmegaProviderType::omega (ferrox::Omega::makeTwoPairs (first.logRIsOverVt + u0, first.logRIsOverVt - u0,
                                                                                  second.logRIsOverVt + u1, second.logRIsOverVt - u1));
            first.wdf.b = first.wdf.a - first.twoVt * lambda0 * ferrox::Omega::laneDifference<0> (w);
            second.wdf.b = second.wdf.a - second.twoVt * lambda1 * ferrox::Omega::laneDifference<2> (w);
        }
        else
        {
            first.reflected();
            second.reflected();
        }
    }

    using Base::wdf;

private:
    /** sign (a): 1, -1, or 0 for a = 0. */
    inline T polarity() const noexcept { return (T) ((T) 0 < wdf.a) - (T) (wdf.a < (T) 0); }

    /** |a|, which equals sign (a) a: a mask instead of a comparison and a multiply on the solve's path. */
    inline T magnitude() const noexcept { return std::abs (wdf.a); }

    T RIs {};
    T RIsOverVt {};
    T logRIsOverVt {};
};
} // namespace ferrox::wdft
