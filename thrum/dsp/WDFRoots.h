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

    /**
        The pair's reflected wave for an incident wave a is a - scale x difference:
        scale = 2 Vt sign (a), difference = the two omega terms' difference. Given
        apart, so that a caller can fold them into its own sums.
    */
    struct Reflection
    {
        T scale, difference;
    };

    inline Reflection reflection (T a) const noexcept
    {
        return reflectionWith (a, [this] (T u) { return omegaDifference (u); });
    }

    /**
        The difference of the two omega terms for the incident wave's magnitude over Vt,
        u = |a| / Vt >= 0: omega (L + u) - omega (L - u), L = ln (R Is / Vt). It depends on
        the pair's parameters only through L (getOmegaOffset()).
    */
    inline T omegaDifference (T u) const noexcept
    {
        const auto w = OmegaProviderType::omega (ferrox::Omega::makePair (logRIsOverVt + u, logRIsOverVt - u));
        return ferrox::Omega::laneDifference<0> (w);
    }

    /** reflection() with the omega difference of u = |a| / Vt given by difference (u), such as a table of omegaDifference(). */
    template <typename Difference>
    inline Reflection reflectionWith (T a, Difference&& difference) const noexcept
    {
        return { Base::twoVt * polarity (a), difference (std::abs (a) * Base::oneOverVt) };
    }

    /** L = ln (R Is / Vt), the offset of both omega arguments. */
    T getOmegaOffset() const noexcept { return logRIsOverVt; }

    inline T reflected() noexcept
    {
        const auto r = reflection (wdf.a);
        wdf.b = wdf.a - r.scale * r.difference;
        return wdf.b;
    }

    /**
        reflection() of two pairs at once (the two channels of a stereo circuit): their four omega
        evaluations share one vector computation, lane by lane the same arithmetic, so each pair
        gets exactly what its own reflection() would.
    */
    static inline void reflectionsTogether (const DiodePairT& first, T a0, Reflection& r0, const DiodePairT& second, T a1, Reflection& r1) noexcept
    {
        if constexpr (std::is_same_v<T, float>)
        {
            const auto u0 = std::abs (a0) * first.oneOverVt;
            const auto u1 = std::abs (a1) * second.oneOverVt;
            const auto w = OmegaProviderType::omega (ferrox::Omega::makeTwoPairs (first.logRIsOverVt + u0, first.logRIsOverVt - u0,
                                                                                  second.logRIsOverVt + u1, second.logRIsOverVt - u1));
            r0 = { first.twoVt * polarity (a0), ferrox::Omega::laneDifference<0> (w) };
            r1 = { second.twoVt * polarity (a1), ferrox::Omega::laneDifference<2> (w) };
        }
        else
        {
            r0 = first.reflection (a0);
            r1 = second.reflection (a1);
        }
    }

    /** reflected() of two pairs at once, through reflectionsTogether(). */
    static inline void reflectedTogether (DiodePairT& first, DiodePairT& second) noexcept
    {
        Reflection r0, r1;
        reflectionsTogether (first, first.wdf.a, r0, second, second.wdf.a, r1);
        first.wdf.b = first.wdf.a - r0.scale * r0.difference;
        second.wdf.b = second.wdf.a - r1.scale * r1.difference;
    }

    using Base::wdf;

private:
    /** sign (a): 1, -1, or 0 for a = 0. */
    static inline T polarity (T a) noexcept { return (T) ((T) 0 < a) - (T) (a < (T) 0); }

    T RIs {};
    T RIsOverVt {};
    T logRIsOverVt {};
};
} // namespace ferrox::wdft
