/*
 * Applies a first-order treble shelf whose coefficients are computed from circuit component values
 * and the boost knob. The netlist writes edited values into the components member, and
 * designFilter turns them and the boost position into one digital section. updateCoefficients
 * copies that section to both channel filters, which differ only in their state. The design is
 * redone every block, or every sample while the boost ramps. prepare has to store the sample rate
 * before the first design.
 */
#include "TrebleBooster.h"

#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/common/CircuitNetlist.h>

using namespace ferrox::processors;

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "boost", 0 }, "Boost", 0.25f);
    return params;
}

using Components = TrebleBooster::Components;

netlist::CircuitQuantityList makeNetlist (Components& components)
{
    // The first figure of each entry repeats the default in Components, so the two must change
    // together. R22 and R24 are stored as conductances because designFilter only uses them that
    // way: 100000 Ohm becomes 1e-5, the default of G22 and G24.
    static constexpr std::array<NetlistEntry<Components>, 5> entries { {
        { "R21", 1800.0f, 100.0f, 2.0e6f, resistance, [] (Components& c, float v) { c.R21 = v; } },
        { "R22", 100000.0f, 10000.0f, 2.0e6f, resistance, [] (Components& c, float v) { c.G22 = 1.0f / v; } },
        { "R23", 4700.0f, 100.0f, 2.0e6f, resistance, [] (Components& c, float v) { c.R23 = v; } },
        { "R24", 100000.0f, 100.0f, 2.0e6f, resistance, [] (Components& c, float v) { c.G24 = 1.0f / v; } },
        { "C14", 3.9e-9f, 5.0e-11f, 1.0e-3f, capacitance, [] (Components& c, float v) { c.C14 = v; } },
    } };
    return makeCircuitNetlist (components, entries, BinaryData::treble_booster_schematic_svg, BinaryData::treble_booster_schematic_svgSize);
}
} // namespace

TrebleBooster::TrebleBooster (juce::UndoManager* undoManager)
    : BaseProcessor ("Treble Booster", createParameterLayout(), undoManager)
{
    boostParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("boost"));
    jassert (boostParam != nullptr);

    uiOptions.backgroundColour = juce::Colours::cyan.darker (0.15f);
    uiOptions.powerColour = juce::Colours::red.darker (0.1f);
    uiOptions.description = "A treble boosting filter based on the tone circuit in the Klon Vavezud distortion pedal.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    netlist = std::make_unique<netlist::CircuitQuantityList> (makeNetlist (components));
}

TrebleBooster::Filter TrebleBooster::designFilter (const Components& c, float boost, float sampleRate) noexcept
{
    // The pot adds to one leg what it takes from the other. With default parts, boost 0.25 gives
    // legs of 9300 and 7200 Ohm. The analogue gain at high frequencies, b1s / a1s, is then about
    // 0.91, against 0.47 at boost 0 and 9.7 at boost 1. At DC its size is G22 / G24, which is 1
    // whatever the boost.
    const auto Ga = 1.0f / (c.R21 + (1.0f - boost) * potResistance);
    const auto Gb = 1.0f / (c.R23 + boost * potResistance);

    const auto b1s = c.C14 * (Ga + c.G22);
    const auto b0s = c.G22 * (Ga + Gb);
    const auto a1s = c.C14 * (Gb - c.G24);
    const auto a0s = -c.G24 * (Ga + Gb);

    // Warped at the corner 1 / (R22 C14). The netlist's limits allow corners
    // beyond Nyquist, where tan() wraps and the design breaks: keep the
    // warping point below 0.45 fs (the default corner sits near 408 Hz).
    const auto wc = juce::jmin (c.G22 / c.C14, maxWarpingRatio * juce::MathConstants<float>::twoPi * sampleRate);
    // The bilinear transform's constant, chosen so that the digital response equals the analogue
    // one exactly at wc. The limit above keeps the argument of tan at or below 0.45 pi, short of
    // its pole at pi / 2.
    const auto K = wc / std::tan (wc / (2.0f * sampleRate));

    const auto d = a1s * K + a0s;
    Filter f;
    f.b0 = (b1s * K + b0s) / d;
    f.b1 = (b0s - b1s * K) / d;
    f.a1 = (a0s - a1s * K) / d;

    // A pole in the right half-plane maps outside the unit circle: moving it to
    // 1 / a1 and scaling the numerator keeps the magnitude and makes it stable.
    if (-a0s / a1s > 0.0f)
    {
        // The numerator is divided by the old a1, so a1 itself may only be replaced afterwards.
        f.b0 /= f.a1;
        f.b1 /= f.a1;
        f.a1 = 1.0f / f.a1;
    }
    return f;
}

void TrebleBooster::updateCoefficients (float boost) noexcept
{
    const auto design = designFilter (components, boost, fs);
    for (auto& f : filters)
    {
        // Copied one by one, because assigning the whole design would also reset z and break the
        // signal at every update.
        f.a1 = design.a1;
        f.b0 = design.b0;
        f.b1 = design.b1;
    }
}

void TrebleBooster::prepare (double sampleRate, int /*samplesPerBlock*/)
{
    fs = (float) sampleRate;
    boostSmooth.reset ((int) (0.01 * sampleRate));
    boostSmooth.setCurrentAndTargetValue (boostParam->getCurrentValue());

    // Designed from the settled boost, and the states are cleared, so nothing of an earlier run
    // sounds on.
    updateCoefficients (boostSmooth.getTargetValue());
    for (auto& f : filters)
        f.z = 0.0f;
}

void TrebleBooster::processAudio (juce::AudioBuffer<float>& buffer)
{
    // The graph hands at most two channels; there are only two filters.
    jassert (buffer.getNumChannels() <= 2);
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    boostSmooth.setTargetValue (boostParam->getCurrentValue());
    if (!boostSmooth.isSmoothing())
    {
        // Recomputed even when the knob rests: the netlist's setters only store values, and this
        // is where an edited component takes effect.
        updateCoefficients (boostSmooth.getTargetValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int n = 0; n < numSamples; ++n)
                x[n] = filters[(size_t) ch].process (x[n]);
        }
        return;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        updateCoefficients (boostSmooth.getNextValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            x[n] = filters[(size_t) ch].process (x[n]);
        }
    }
}

FERROX_PROCESSOR_FACTORY (TrebleBooster);
