#pragma once

#include "WDFBase.h"

/**
    One-port leaves of a wave-digital tree. Reactive elements are discretised
    with the bilinear transform (CapacitorAlphaT with the alpha transform), so
    their port resistance depends on the sample rate; they start at 48000 Hz
    until prepare() is called.

    Value setters compare with the stored value first: an unchanged value
    recomputes nothing.
*/
namespace ferrox::wdft
{
namespace detail
{
    /** What the resistive one-ports share: a resistance that is the port resistance. */
    template <typename T>
    class ResistivePort : public BaseWDF
    {
    public:
        explicit ResistivePort (T value) : resistance (value) { calcImpedance(); }

        void setResistance (T newResistance) { changeValue (resistance, newResistance); }

        void calcImpedance() final
        {
            wdf.R = resistance;
            wdf.G = (T) 1 / wdf.R;
        }

        inline void incident (T x) noexcept { wdf.a = x; }

        WDFMembers<T> wdf;

    private:
        T resistance;
    };

    /**
        What the capacitors and the inductor share: one value, the sample rate,
        and the state z that stores the last incident wave. prepare() calls the
        element's own reset().
    */
    template <typename T, typename ElementType>
    class ReactivePort : public BaseWDF
    {
    public:
        ReactivePort (T elementValue, T sampleRate) : value (elementValue), fs (sampleRate) {}

        void prepare (T sampleRate)
        {
            fs = sampleRate;
            propagateImpedanceChange();
            static_cast<ElementType&> (*this).reset();
        }

        /** Clears the state; elements with more state declare their own. */
        void reset() noexcept { z = (T) 0; }

        /**
            Starts the element at rest at a given charge: incident wave, state
            and reflected wave all equal to wave. Lets a circuit begin at its
            bias point instead of charging its capacitors for seconds.
        */
        void presetState (T wave) noexcept
        {
            wdf.a = wave;
            wdf.b = wave;
            z = wave;
        }

        inline void incident (T x) noexcept
        {
            wdf.a = x;
            z = wdf.a;
        }

        /** The stored wave that carries the capacitor's charge from one sample to the next. */
        T getState() const noexcept { return z; }
        void setState (T wave) noexcept { z = wave; }

        WDFMembers<T> wdf;

    protected:
        T value; // capacitance or inductance
        T z = (T) 0;
        T fs;
    };
} // namespace detail

//==============================================================================
/** Resistor. */
template <typename T>
class ResistorT final : public detail::ResistivePort<T>
{
public:
    using detail::ResistivePort<T>::ResistivePort;
    using detail::ResistivePort<T>::wdf;

    inline T reflected() noexcept
    {
        wdf.b = (T) 0;
        return wdf.b;
    }
};

//==============================================================================
/** Ideal voltage source Vs behind a series resistance: b = Vs. */
template <typename T>
class ResistiveVoltageSourceT final : public detail::ResistivePort<T>
{
public:
    using detail::ResistivePort<T>::ResistivePort;
    using detail::ResistivePort<T>::wdf;

    /** Source voltage; the port resistance does not change, so nothing is propagated. */
    void setVoltage (T newVoltage) noexcept { Vs = newVoltage; }

    inline T reflected() noexcept
    {
        wdf.b = Vs;
        return wdf.b;
    }

private:
    T Vs = (T) 0;
};

//==============================================================================
/** Ideal current source Is with a parallel resistance (Norton form): b = R Is. */
template <typename T>
class ResistiveCurrentSourceT final : public detail::ResistivePort<T>
{
public:
    using detail::ResistivePort<T>::ResistivePort;
    using detail::ResistivePort<T>::wdf;

    /** Source current; the port resistance does not change, so nothing is propagated. */
    void setCurrent (T newCurrent) noexcept { Is = newCurrent; }

    inline T reflected() noexcept
    {
        wdf.b = wdf.R * Is;
        return wdf.b;
    }

private:
    T Is = (T) 0;
};

//==============================================================================
/** Capacitor, bilinear discretisation: R = 1 / (2 C fs), b[n] = a[n - 1]. */
template <typename T>
class CapacitorT final : public detail::ReactivePort<T, CapacitorT<T>>
{
    using Base = detail::ReactivePort<T, CapacitorT<T>>;

public:
    explicit CapacitorT (T capacitance, T sampleRate = (T) 48000) : Base (capacitance, sampleRate) { calcImpedance(); }

    void setCapacitance (T newCapacitance) { Base::changeValue (Base::value, newCapacitance); }

    void calcImpedance() override
    {
        wdf.R = (T) 1 / (Base::value * (T) 2 * fs);
        wdf.G = (T) 1 / wdf.R;
    }

    inline T reflected() noexcept
    {
        wdf.b = z;
        return wdf.b;
    }

    using Base::wdf;

private:
    using Base::fs;
    using Base::z;
};

//==============================================================================
/** Inductor, bilinear discretisation: R = 2 L fs, b[n] = -a[n - 1]. */
template <typename T>
class InductorT final : public detail::ReactivePort<T, InductorT<T>>
{
    using Base = detail::ReactivePort<T, InductorT<T>>;

public:
    explicit InductorT (T inductance, T sampleRate = (T) 48000) : Base (inductance, sampleRate) { calcImpedance(); }

    void setInductance (T newInductance) { Base::changeValue (Base::value, newInductance); }

    void calcImpedance() override
    {
        wdf.R = (T) 2 * Base::value * fs;
        wdf.G = (T) 1 / wdf.R;
    }

    inline T reflected() noexcept
    {
        wdf.b = -z;
        return wdf.b;
    }

    using Base::wdf;

private:
    using Base::fs;
    using Base::z;
};

//==============================================================================
/**
    Capacitor discretised with the alpha transform s = (1 + alpha) fs (z - 1) / (z + alpha).
    alpha = 1 is the bilinear transform; smaller values damp the high-frequency
    response of the discretisation (alpha = 0 is backward Euler).
*/
template <typename T>
class CapacitorAlphaT final : public detail::ReactivePort<T, CapacitorAlphaT<T>>
{
    using Base = detail::ReactivePort<T, CapacitorAlphaT<T>>;

public:
    explicit CapacitorAlphaT (T capacitance, T alphaValue = (T) 1, T sampleRate = (T) 48000) : Base (capacitance, sampleRate)
    {
        setCoefficients (alphaValue);
        calcImpedance();
    }

    /** Clears the charge; the previous reflected wave is part of this discretisation's state. */
    void reset() noexcept
    {
        z = (T) 0;
        wdf.b = (T) 0;
    }

    void setCapacitance (T newCapacitance) { Base::changeValue (Base::value, newCapacitance); }

    void setAlpha (T newAlpha)
    {
        setCoefficients (newAlpha);
        Base::propagateImpedanceChange();
    }

    void calcImpedance() override
    {
        wdf.R = (T) 1 / (((T) 1 + alpha) * Base::value * fs);
        wdf.G = (T) 1 / wdf.R;
    }

    inline T reflected() noexcept
    {
        wdf.b = bCoef * wdf.b + aCoef * z;
        return wdf.b;
    }

    using Base::wdf;

private:
    void setCoefficients (T newAlpha) noexcept
    {
        alpha = newAlpha;
        bCoef = ((T) 1 - alpha) / (T) 2;
        aCoef = ((T) 1 + alpha) / (T) 2;
    }

    using Base::fs;
    using Base::z;
    T alpha {};
    T bCoef {};
    T aCoef {};
};

//==============================================================================
/**
    Ideal voltage source in series with a capacitor, as one port. The source's
    change since the previous sample enters the reflected wave, so a constant
    source voltage leaves the capacitor's charge alone.
*/
template <typename T>
class CapacitiveVoltageSourceT final : public detail::ReactivePort<T, CapacitiveVoltageSourceT<T>>
{
    using Base = detail::ReactivePort<T, CapacitiveVoltageSourceT<T>>;

public:
    explicit CapacitiveVoltageSourceT (T capacitance, T sampleRate = (T) 48000) : Base (capacitance, sampleRate) { calcImpedance(); }

    void reset() noexcept
    {
        z = (T) 0;
        VsPrev = (T) 0;
    }

    void setCapacitance (T newCapacitance) { Base::changeValue (Base::value, newCapacitance); }

    /** Source voltage; the port resistance does not change, so nothing is propagated. */
    void setVoltage (T newVoltage) noexcept { Vs = newVoltage; }

    /** The source voltage of the last sample, which the next reflected wave is taken against. */
    T getLastVoltage() const noexcept { return VsPrev; }
    void setLastVoltage (T voltage) noexcept { VsPrev = voltage; }

    /** Starts the capacitor at rest at a given charge, the present source voltage taken as already applied. */
    void presetState (T wave) noexcept
    {
        wdf.a = wave;
        z = wave;
        wdf.b = Vs + wave;
        VsPrev = Vs;
    }

    void calcImpedance() override
    {
        wdf.R = (T) 1 / ((T) 2 * Base::value * fs);
        wdf.G = (T) 1 / wdf.R;
    }

    inline T reflected() noexcept
    {
        wdf.b = z + Vs - VsPrev;
        VsPrev = Vs;
        return wdf.b;
    }

    using Base::wdf;

private:
    using Base::fs;
    using Base::z;
    T Vs = (T) 0;
    T VsPrev = (T) 0;
};

//==============================================================================
namespace detail
{
    /**
        What the one-port resistor-capacitor combinations share: the two values,
        the sample period (these elements keep T = 1 / fs), one capacitor state
        and the coefficient that their own calcImpedance derives.
    */
    template <typename T>
    class ResistorCapacitorPort : public BaseWDF
    {
    public:
        ResistorCapacitorPort (T resistance, T capacitance, T sampleRate)
            : Rv (resistance), Cv (capacitance), samplePeriod ((T) 1 / sampleRate)
        {
        }

        void prepare (T sampleRate)
        {
            samplePeriod = (T) 1 / sampleRate;
            propagateImpedanceChange();
            reset();
        }

        void reset() noexcept
        {
            z = (T) 0;
            wdf.a = (T) 0;
        }

        void setResistance (T newResistance) { changeValue (Rv, newResistance); }
        void setCapacitance (T newCapacitance) { changeValue (Cv, newCapacitance); }

        /** The stored wave that carries the capacitor's charge from one sample to the next. */
        T getState() const noexcept { return z; }
        void setState (T wave) noexcept { z = wave; }

        WDFMembers<T> wdf;

    protected:
        T Rv;
        T Cv;
        T coefficient {};
        T z = (T) 0;
        T samplePeriod;
    };
} // namespace detail

//==============================================================================
/**
    Ideal voltage source in series with a resistance and a capacitance, as one
    port (source and capacitor oriented against the port: b = -(z + Vs)). The
    capacitor is integrated with the trapezoidal rule; its charge moves by
    T / C times the port current (a - b) / (2 R), hence k = T / (2 C R) with
    R the whole port resistance.
*/
template <typename T>
class ResistiveCapacitiveVoltageSourceT final : public detail::ResistorCapacitorPort<T>
{
public:
    ResistiveCapacitiveVoltageSourceT (T resistance, T capacitance, T sampleRate = (T) 48000)
        : detail::ResistorCapacitorPort<T> (resistance, capacitance, sampleRate)
    {
        calcImpedance();
    }

    /** Source voltage; the port resistance does not change, so nothing is propagated. */
    void setVoltage (T newVoltage) noexcept { Vs = newVoltage; }

    void calcImpedance() override
    {
        wdf.R = samplePeriod / ((T) 2 * Cv) + Rv;
        wdf.G = (T) 1 / wdf.R;
        coefficient = samplePeriod / ((T) 2 * Cv * wdf.R);
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        z -= coefficient * (wdf.a - wdf.b);
    }

    inline T reflected() noexcept
    {
        wdf.b = -(z + Vs);
        return wdf.b;
    }

    using detail::ResistorCapacitorPort<T>::wdf;

private:
    using detail::ResistorCapacitorPort<T>::Rv;
    using detail::ResistorCapacitorPort<T>::Cv;
    using detail::ResistorCapacitorPort<T>::z;
    using detail::ResistorCapacitorPort<T>::samplePeriod;
    using detail::ResistorCapacitorPort<T>::coefficient; // k = T / (2 C R)

    T Vs = (T) 0;
};

//==============================================================================
/** Resistor in series with a capacitor, as one port (saves an adaptor). */
template <typename T>
class ResistorCapacitorSeriesT final : public detail::ResistorCapacitorPort<T>
{
public:
    ResistorCapacitorSeriesT (T resistance, T capacitance, T sampleRate = (T) 48000)
        : detail::ResistorCapacitorPort<T> (resistance, capacitance, sampleRate)
    {
        calcImpedance();
    }

    void calcImpedance() override
    {
        wdf.R = samplePeriod / ((T) 2 * Cv) + Rv;
        wdf.G = (T) 1 / wdf.R;
        coefficient = samplePeriod / ((T) 2 * Cv * Rv + samplePeriod);
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        z -= coefficient * (wdf.a + z);
    }

    inline T reflected() noexcept
    {
        wdf.b = -z;
        return wdf.b;
    }

    using detail::ResistorCapacitorPort<T>::wdf;

private:
    using detail::ResistorCapacitorPort<T>::Rv;
    using detail::ResistorCapacitorPort<T>::Cv;
    using detail::ResistorCapacitorPort<T>::z;
    using detail::ResistorCapacitorPort<T>::samplePeriod;
    using detail::ResistorCapacitorPort<T>::coefficient; // alpha
};

//==============================================================================
/** Resistor in parallel with a capacitor, as one port (saves an adaptor). */
template <typename T>
class ResistorCapacitorParallelT final : public detail::ResistorCapacitorPort<T>
{
public:
    ResistorCapacitorParallelT (T resistance, T capacitance, T sampleRate = (T) 48000)
        : detail::ResistorCapacitorPort<T> (resistance, capacitance, sampleRate)
    {
        calcImpedance();
    }

    void calcImpedance() override
    {
        wdf.R = Rv * samplePeriod / (samplePeriod + (T) 2 * Cv * Rv);
        wdf.G = (T) 1 / wdf.R;
        coefficient = (T) 2 * Cv * Rv / (samplePeriod + (T) 2 * Cv * Rv);
    }

    inline void incident (T x) noexcept
    {
        wdf.a = x;
        z = wdf.a + wdf.b - z;
    }

    inline T reflected() noexcept
    {
        wdf.b = coefficient * z;
        return wdf.b;
    }

    using detail::ResistorCapacitorPort<T>::wdf;

private:
    using detail::ResistorCapacitorPort<T>::Rv;
    using detail::ResistorCapacitorPort<T>::Cv;
    using detail::ResistorCapacitorPort<T>::z;
    using detail::ResistorCapacitorPort<T>::samplePeriod;
    using detail::ResistorCapacitorPort<T>::coefficient; // alpha
};
} // namespace ferrox::wdft
