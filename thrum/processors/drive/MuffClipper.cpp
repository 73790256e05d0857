/*
 * Shapes audio with a clipping stage solved by Newton iteration, set between an input and an
 * output step that both belong to frame. Three smoothed controls are mapped into the stage's own
 * coefficients and reach it as constants or as per-sample ramps; sustain and harmonics act before
 * the stage, level after it. The mappings depend on the sample rate or feed the resting point, so
 * prepare installs them first, presets the stage and the DC blocker, then runs silence through
 * processAudio.
 */
#include "MuffClipper.h"

#include <thrum/graph/ProcessorStore.h>

#include "HighQualityOption.h"

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

using namespace ferrox::drive::muff;

namespace
{
ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, juce::ParameterID { "sustain", 0 }, "Gain", 0.5f);
    createPercentParameter (params, juce::ParameterID { "harmonics", 0 }, "Harm.", 0.65f);
    // The three bipolar controls are centred on 0, where the (value + 1) mappings in prepare leave
    // the nominal part values unchanged.
    createBipolarPercentParameter (params, juce::ParameterID { "smoothing", 0 }, "Smooth", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "clip2", 0 }, "+Clip", 0.0f);
    createBipolarPercentParameter (params, juce::ParameterID { "clip1", 0 }, "-Clip", 0.0f);
    createPercentParameter (params, juce::ParameterID { "level", 0 }, "Level", 0.65f);
    ferrox::drive::createHighQualityParameter (params, true);
    return params;
}
} // namespace

MuffClipper::MuffClipper (juce::UndoManager* undoManager)
    : BaseProcessor ("Muff Clipper", createParameterLayout(), undoManager),
      warmUpBuffer (2, ferrox::processors::warmUpBlockSize)
{
    // Looks up a float parameter by id. An id missing from the layout, or one of another type,
    // gives null, which only debug builds report here.
    auto floatParam = [this] (const char* id) {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter (id));
        jassert (param != nullptr);
        return param;
    };
    sustainParam = floatParam ("sustain");
    harmonicsParam = floatParam ("harmonics");
    levelParam = floatParam ("level");
    clip1Value.attachParameter (floatParam ("clip1"));
    clip2Value.attachParameter (floatParam ("clip2"));
    smoothingValue.attachParameter (floatParam ("smoothing"));

    // Points at the live parameter value, which getNumIterations reads again for each block, so a
    // switch of quality takes effect at the next block.
    highQualityParam = getVTS().getRawParameterValue (ferrox::drive::highQualityParameterID);
    addPopupMenuParameter (ferrox::drive::highQualityParameterID);

    uiOptions.backgroundColour = juce::Colours::darkgrey.brighter (0.3f).withRotatedHue (0.2f);
    uiOptions.powerColour = juce::Colours::red.brighter (0.15f);
    uiOptions.description = "Fuzz effect based on a single drive stage from the Electro-Harmonix Big Muff Pi.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

MuffClipper::~MuffClipper() = default;

// Sets the Newton iteration count for the block: high quality doubles it from 4 to 8, trading
// processing time for a closer solution.
int MuffClipper::getNumIterations() const noexcept
{
    return ferrox::drive::isHighQualityOn (*highQualityParam) ? 8 : 4;
}

void MuffClipper::prepare (double sampleRate, int samplesPerBlock)
{
    fs = (float) sampleRate;
    frame.prepare (sampleRate, harmonicsParam->getCurrentValue());

    // A clip control scales the diode's exponent 1 / Vt by (value + 1).
    const auto exponentMapping = [] (float x) { return (x + 1.0f) / 0.02585f; };
    // A centred control gives 1 / 0.02585, about 38.7 per volt, and +0.5 gives about 58.0. A
    // larger exponent makes the diode conduct at a lower voltage.
    clip1Value.mapping = exponentMapping;
    clip2Value.mapping = exponentMapping;
    // 2 fs C of a 470 pF x (value + 1) capacitor.
    smoothingValue.mapping = [fs2 = 2.0f * fs] (float x) { return (x + 1.0f) * 4.7e-10f * fs2; };

    // The control buffers must also hold a whole warm-up pass, which can be longer than the host's
    // block.
    const auto bufferSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);
    for (auto* value : { &clip1Value, &clip2Value, &smoothingValue })
    {
        value->setRampLengthSeconds (controlRampSeconds);
        value->prepare (sampleRate, bufferSize);
    }

    // The stage and the DC blocker start at rest on silence; the warm-up carries the controls
    // through their ramps, the same time at every rate.
    stage.prepare (fs);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // The resting point is found for zero input with the mapped control values, so the
        // smoothers must be prepared by now. The DC blocker is preset second because it starts
        // from the stage's resting value in stage.v.
        stage.presetOperatingPoint (ch, 0.0f, smoothingValue.getCurrentValue(), clip1Value.getCurrentValue(), clip2Value.getCurrentValue());
        frame.presetDCBlocker (ch, stage.v[ch]);
    }

    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (warmUpSeconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void MuffClipper::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    frame.processInput (buffer, numChannels, harmonicsParam->getCurrentValue(), sustainParam->getCurrentValue());

    // All three smoothers advance by the block's length before their ramping state is tested, and
    // once only, since both channels share them.
    clip1Value.process (numSamples);
    clip2Value.process (numSamples);
    smoothingValue.process (numSamples);
    const auto numIterations = getNumIterations();

    // The channels' Newton chains are independent: the stage solves them side by side.
    auto* x0 = buffer.getWritePointer (0);
    // A mono buffer has no second channel to solve, and the null pointer tells the stage so.
    auto* x1 = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    // One ramping control is enough to have all three read per sample. Both branches fill
    // StageControls in the order smoothing, clip1, clip2, which is also the order
    // presetOperatingPoint takes; swapping the last two would exchange the clip controls.
    if (clip1Value.isRamping() || clip2Value.isRamping() || smoothingValue.isRamping())
    {
        const auto* gf = smoothingValue.getBuffer();
        const auto* bp = clip1Value.getBuffer();
        const auto* bn = clip2Value.getBuffer();
        stage.processBlock (x0, x1, numSamples, numIterations, [=] (int n) { return StageControls { gf[n], bp[n], bn[n] }; });
    }
    else
    {
        const StageControls controls { smoothingValue.getCurrentValue(), clip1Value.getCurrentValue(), clip2Value.getCurrentValue() };
        stage.processBlock (x0, x1, numSamples, numIterations, [=] (int) { return controls; });
    }

    // The 0 to 1 level is converted to the level range first and to a linear gain second. The
    // minus sign flips the polarity of the output.
    frame.processOutput (buffer, numChannels, -levelToGain (levelRange().convertFrom0to1 (levelParam->getCurrentValue())));
}

FERROX_PROCESSOR_FACTORY (MuffClipper);
