#include "DistrhoPlugin.hpp"
#include "extra/Mutex.hpp"

#include <tallow/Structures/src/Graph.hpp>
#include <tallow/TallowParameters.hpp>
#include <tallow/Utils/src/ButterworthOversampler.hpp>
#include <tallow/Utils/src/OnePoleSmoother.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

START_NAMESPACE_DISTRHO

namespace
{
constexpr float smoothingHz = 20.0f;
constexpr float dcBlockerPole = 0.9999f;

struct ParameterDeclaration
{
    const char* name;
    const char* symbol;
    uint32_t hints;
    float minimum, maximum, defaultValue;
    const char* const* labels; // restricted enumeration, one label per whole value from 0
    uint8_t numLabels;
};

const char* const oversampleLabels[] = { "None", "2x", "4x", "8x", "16x" };
const char* const bipolarLabels[] = { "Unipolar", "Bipolar" };
const char* const warpLabels[] = { "None", "Bend +", "Bend -", "Bend +/-", "Skew +", "Skew -", "Skew +/-" };

constexpr uint32_t automatable = kParameterIsAutomatable;
constexpr uint32_t automatableInteger = kParameterIsAutomatable | kParameterIsInteger;
constexpr uint32_t automatableSwitch = kParameterIsAutomatable | kParameterIsBoolean | kParameterIsInteger;

const ParameterDeclaration declarations[paramCount] = {
    { "Pre Gain", "pregain", automatable, 0.0f, 2.0f, 1.0f, nullptr, 0 },
    { "Wet", "wet", automatable, 0.0f, 1.0f, 1.0f, nullptr, 0 },
    { "Post Gain", "postgain", automatable, 0.0f, 1.0f, 1.0f, nullptr, 0 },
    { "Remove DC Offset", "removedc", automatableSwitch, 0.0f, 1.0f, 1.0f, nullptr, 0 },
    { "Oversample", "oversample", automatableInteger, 0.0f, 4.0f, 0.0f, oversampleLabels, 5 },
    { "Bipolar Mode", "bipolarmode", automatableSwitch, 0.0f, 1.0f, 0.0f, bipolarLabels, 2 },
    { "H Warp Type", "warptype", automatableInteger, 0.0f, 6.0f, 0.0f, warpLabels, 7 },
    { "H Warp Amount", "warpamount", automatable, 0.0f, 1.0f, 0.0f, nullptr, 0 },
    { "V Warp Type", "vwarptype", automatableInteger, 0.0f, 6.0f, 0.0f, warpLabels, 7 },
    { "V Warp Amount", "vwarpamount", automatable, 0.0f, 1.0f, 0.0f, nullptr, 0 },
    { "Out", "out", kParameterIsOutput, 0.0f, 1.0f, 0.0f, nullptr, 0 },
};

/** Round half away from zero, as the enumerations and the saved state do. */
int roundToInt (float value) noexcept
{
    return static_cast<int> (std::round (value));
}
} // namespace

/**
    The audio side of the graphic waveshaper.

    Each block is oversampled, pre-gained, shaped by the curve (unipolar, or
    bipolar around the curve's middle), mixed with the dry signal, post-gained
    and optionally freed of DC, then brought back to the host rate; the input
    peak goes out through the "out" parameter for the editor's meter.

    A new curve arrives as the "graph" state on a non-audio thread and is
    parsed into a pending copy under the mutex; run() only ever tries that
    mutex, so the audio thread never waits and adopts the curve in the first
    block whose try succeeds.

    Parameter values arrive on any thread (the host sets them from its own
    thread as well as from the audio thread's parameter changes): each is
    kept in an atomic, which is what the host and a saved state read back at
    once, and run() hands them to the smoothers, which only the audio thread
    touches.
*/
class Tallow : public Plugin
{
public:
    Tallow() : Plugin (paramCount, 0, 1) {}

protected:
    const char* getLabel() const override { return "Tallow"; }
    const char* getDescription() const override { return "Graphic waveshaper"; }
    const char* getMaker() const override { return "FerroxAudio"; }
    const char* getHomePage() const override { return DISTRHO_PLUGIN_URI; }
    const char* getLicense() const override { return "GPL-3.0-or-later"; }
    uint32_t getVersion() const override { return d_version (1, 0, 2); }
    int64_t getUniqueId() const override { return d_cconst ('t', 'T', 'l', 'w'); }

    void initParameter (uint32_t index, Parameter& parameter) override
    {
        if (index >= paramCount)
            return;

        const auto& declaration = declarations[index];
        parameter.hints = declaration.hints;
        parameter.name = declaration.name;
        parameter.symbol = declaration.symbol;
        parameter.ranges.min = declaration.minimum;
        parameter.ranges.max = declaration.maximum;
        parameter.ranges.def = declaration.defaultValue;

        if (declaration.numLabels > 0)
        {
            auto* values = new ParameterEnumerationValue[declaration.numLabels];
            for (uint8_t i = 0; i < declaration.numLabels; ++i)
                values[i] = ParameterEnumerationValue (static_cast<float> (i), declaration.labels[i]);

            parameter.enumValues.count = declaration.numLabels;
            parameter.enumValues.restrictedMode = true;
            parameter.enumValues.values = values;
        }

        // Everything glides in from 0 after start.
        values[index].store (declaration.defaultValue);
        smoothers[index] = OnePoleSmoother (declaration.defaultValue);
        smoothers[index].setTime (smoothingHz, getSampleRate());
    }

    void initState (uint32_t index, State& state) override
    {
        if (index != 0)
            return;

        state.key = graphStateKey;
        state.label = "Graph";
        state.defaultValue = defaultGraphState;
    }

    float getParameterValue (uint32_t index) const override
    {
        return index < paramCount ? values[index].load (std::memory_order_relaxed) : 0.0f;
    }

    void setParameterValue (uint32_t index, float value) override
    {
        if (index >= paramCount)
            return;

        // Values also come from host projects, unchecked: keep them inside
        // their declared ranges (an oversampling exponent of 30 must not size
        // a buffer, nor a negative one give a factor of 0). "out" is ours.
        if (index != paramOut)
        {
            if (std::isnan (value))
                return;

            const auto& declaration = declarations[index];
            value = std::clamp (value, declaration.minimum, declaration.maximum);
            if ((declaration.hints & kParameterIsInteger) != 0)
                value = static_cast<float> (roundToInt (value));
        }

        values[index].store (value, std::memory_order_relaxed);
    }

    void setState (const char* key, const char* value) override
    {
        const MutexLocker locker (mutex);

        if (std::strcmp (key, graphStateKey) != 0)
            return;

        // A text that does not describe a whole, valid curve leaves the
        // previous one in place.
        if (pendingCurve.fromStateString (value) != nullptr)
            pendingCurveAvailable = true;
    }

    void activate() override
    {
        // Sized here, for the largest factor, so run() never allocates.
        oversampler.prepare (getBufferSize());

        // The glides keep their time at the rate the host now runs at, not
        // the one the instance was made with.
        retimeSmoothers (oversamplingFactor());
    }

    void run (const float** inputs, float** outputs, uint32_t frames) override
    {
        const bool locked = mutex.tryLock();
        if (locked && pendingCurveAvailable)
            adoptPendingCurve();

        applyParameterValues();
        const int factor = oversamplingFactor();
        activeCurve.setHorizontalWarpType (roundToInt (smoothers[paramHorizontalWarpType].getValue()));
        activeCurve.setVerticalWarpType (roundToInt (smoothers[paramVerticalWarpType].getValue()));

        const bool removeDC = smoothers[paramRemoveDC].getValue() > 0.5f;
        if (! removeDC)
            dcStateLeft = dcStateRight = 0.0f;

        // A host block longer than the one it announced is worked in pieces
        // that fit the buffers sized at activation.
        const uint32_t piece = oversampler.getMaxFrames (factor);
        float peak = 0.0f;
        for (uint32_t offset = 0; offset < frames; offset += piece)
        {
            const uint32_t count = std::min (piece, frames - offset);
            const auto work = oversampler.upsample (factor, count, getSampleRate(),
                                                    inputs[0] + offset, inputs[1] + offset);
            peak = std::max (peak, shape (work.left, work.right, oversampler.getLength(), removeDC));
            oversampler.downsample (outputs[0] + offset, outputs[1] + offset);
        }

        updateMeter (peak, frames);

        if (locked)
            mutex.unlock();
    }

private:
    /** The values set since the last block become the smoothers' targets; the smoothers follow the oversampled rate. */
    void applyParameterValues() noexcept
    {
        for (uint32_t i = 0; i < paramCount; ++i)
            if (i != paramOut)
                smoothers[i].setTarget (values[i].load (std::memory_order_relaxed));

        if (const int factor = oversamplingFactor(); factor != smoothedFactor)
            retimeSmoothers (factor);
    }

    /** The smoothers run at the oversampled rate. */
    void retimeSmoothers (int factor) noexcept
    {
        smoothedFactor = factor;
        const double oversampledRate = getSampleRate() * factor;
        for (auto& smoother : smoothers)
            smoother.setTime (smoothingHz, oversampledRate);
    }

    int oversamplingFactor() const noexcept
    {
        return 1 << std::clamp (roundToInt (smoothers[paramOversample].getValue()), 0, 4);
    }

    void adoptPendingCurve() noexcept
    {
        activeCurve = pendingCurve;
        for (int i = 0; i < activeCurve.getVertexCount(); ++i)
            activeCurve.vertexAt (i).setGraph (&activeCurve);
        pendingCurveAvailable = false;
    }

    /** The curve applied to one pre-gained sample; beyond +-1 it continues linearly. */
    float shapeSample (float input, bool bipolar) noexcept
    {
        if (std::fabs (input) <= 1.0f)
            return bipolar ? 2.0f * activeCurve.evaluate ((input + 1.0f) / 2.0f) - 1.0f
                           : activeCurve.evaluate (input);

        const int last = activeCurve.getVertexCount() - 1;
        if (! bipolar)
            return input * activeCurve.vertexAt (last).warpedY();

        const float endY = activeCurve.vertexAt (input < 0.0f ? 0 : last).warpedY();
        return std::fabs (input) * (2.0f * endY - 1.0f);
    }

    /** Processes the oversampled block in place and returns its pre-gained peak. */
    float shape (float* left, float* right, uint32_t length, bool removeDC) noexcept
    {
        float peak = 0.0f;

        for (uint32_t i = 0; i < length; ++i)
        {
            activeCurve.setHorizontalWarpAmount (smoothers[paramHorizontalWarpAmount].next());
            activeCurve.setVerticalWarpAmount (smoothers[paramVerticalWarpAmount].next());

            const float pre = smoothers[paramPreGain].next();
            float dryLeft = left[i] * pre;
            float dryRight = right[i] * pre;

            // Tiny negative values would take the curve's negated branch for
            // what is silence.
            if (dryLeft > -0.00001f && dryLeft < 0.0f)
                dryLeft = 0.0f;
            if (dryRight > -0.00001f && dryRight < 0.0f)
                dryRight = 0.0f;

            peak = std::max ({ peak, std::fabs (dryLeft), std::fabs (dryRight) });

            const bool bipolar = smoothers[paramBipolarMode].getValue() > 0.5f;
            activeCurve.setBipolarMode (bipolar);
            const float shapedLeft = shapeSample (dryLeft, bipolar);
            const float shapedRight = shapeSample (dryRight, bipolar);

            const float wet = smoothers[paramWet].next();
            const float post = smoothers[paramPostGain].next();
            left[i] = (dryLeft * (1.0f - wet) + shapedLeft * wet) * post;
            right[i] = (dryRight * (1.0f - wet) + shapedRight * wet) * post;

            if (removeDC)
            {
                left[i] = blockDC (left[i], dcStateLeft);
                right[i] = blockDC (right[i], dcStateRight);
            }
        }

        return peak;
    }

    /** First-order DC blocker, (1 - z^-1) / (1 - 0.9999 z^-1), at the oversampled rate. */
    static float blockDC (float sample, float& state) noexcept
    {
        const float next = sample + dcBlockerPole * state;
        const float out = next - state;
        state = next;
        return out;
    }

    /** Holds the peak, then lets it fall ever faster, as the editor's meter shows it. */
    void updateMeter (float peak, uint32_t frames) noexcept
    {
        if (peak > 0.001f && peak > meterValue)
        {
            meterValue = peak;
            meterFallSpeed = 0.0f;
        }
        else if (meterValue > -0.001f)
        {
            meterValue = meterValue - static_cast<float> (frames) * meterFallSpeed;
            const double speed = meterFallSpeed + 0.35 / getSampleRate();
            meterFallSpeed = static_cast<float> (meterFallSpeed + frames * speed * speed);
        }

        meterValue = std::clamp (meterValue, -0.001f, 1.0f);
        setParameterValue (paramOut, meterValue);
    }

    std::atomic<float> values[paramCount] {};
    OnePoleSmoother smoothers[paramCount];

    /** The oversampling factor the smoothers' times were set for. */
    int smoothedFactor = 1;
    ButterworthOversampler oversampler;
    Graph activeCurve;
    Graph pendingCurve;
    bool pendingCurveAvailable = false;
    float meterValue = 0.0f;
    float meterFallSpeed = 0.0f;
    Mutex mutex;
    float dcStateLeft = 0.0f;
    float dcStateRight = 0.0f;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tallow)
};

Plugin* createPlugin()
{
    return new Tallow();
}

END_NAMESPACE_DISTRHO
