/*
 * Plays audio through a small recurrent network whose weights come from a built-in or custom JSON
 * document. A load checks the document first, then swaps weights and rates in under modelLock,
 * where fitModelToRates pushes them into the networks; processAudio only tries that lock. prepare
 * refits the same weights to a new host rate and settles the networks on silence. Each block runs
 * through the conditioned or unconditioned network, an optional high shelf, the output level and a
 * DC blocker. The document is kept under jsonLock and saved inside the state.
 */
#include "BrindleAmp.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>
#include <thrum/core/gui/DesktopServices.h>
#include <thrum/core/gui/ErrorMessageView.h>
#include <thrum/neural/CpuFeatures.h>
#include <thrum/neural/WeightShapes.h>
#include <thrum/processors/common/WarmUp.h>

#include <BinaryData.h>

#include <cmath>

namespace ferrox::drive
{
// Designs a second-order high shelf by the bilinear transform, with gain 1 at DC and G at Nyquist.
// The constants put wc near 50,894 rad/s, about 8.1 kHz. For G = 1 the numerator equals the
// denominator, so b0 = 1, b1 = a1 and b2 = a2, and the signal passes unchanged. The running state
// is not touched here.
void BrindleCorrectionFilter::design (double hostRate, float G) noexcept
{
    const auto A = std::sqrt (G);
    const auto B = std::sqrt (A);

    const auto K = cornerRadPerSecond / std::tan (cornerRadPerSecond / (2.0f * (float) hostRate));
    const auto P0 = K * K * 3.860737e-10f; // K^2 / wc^2
    const auto P1 = A * A * P0;
    const auto Q0 = K * B / 35987.35f; // wc / sqrt 2
    const auto Q1 = A * Q0;

    const auto a0 = P0 + Q0 + A;
    a1 = 2.0f * (A - P0) / a0;
    a2 = (P0 - Q0 + A) / a0;
    b0 = (P1 + Q1 + A) / a0;
    b1 = 2.0f * (A - P1) / a0;
    b2 = (P1 - Q1 + A) / a0;
}

void BrindleCorrectionFilter::reset() noexcept
{
    for (auto& channelState : state)
        channelState = {};
}

void BrindleCorrectionFilter::process (int channel, float* samples, int numSamples) noexcept
{
    // Transposed direct form II, with two state values per channel kept between blocks. s1 takes
    // the old s2, so it has to be updated first.
    auto& [s1, s2] = state[(size_t) channel];
    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = samples[n];
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        samples[n] = y;
    }
}
} // namespace ferrox::drive

namespace
{
// The two arrays are parallel: a model's name and resource share one index, and mesaModelIndex
// follows the same order, so all three must be changed together.
const juce::StringArray builtInModelNames { "Blues Jr.", "TS9", "Mesa Mini Rectifier (Modern)" };
const juce::StringArray builtInModelResources { "BluesJrAmp_VolKnob_json", "TS9_DriveKnob_json", "MesaRecMini_ModernChannel_GainKnob_json" };
constexpr int mesaModelIndex = 2;
constexpr float mesaOutputLevel = 0.5f;

constexpr int numUnits = 40;
/** Silence run through the amp by prepare, so the recurrent state and the DC blocker settle: the same time at every rate. */
constexpr double settlingSeconds = 0.1;

// Recordings at rates outside this range are no amplifier model we can run:
// the state delay grows with host rate / model rate and would size the
// state histories without bound.
constexpr double minModelRate = 1000.0;
constexpr double maxModelRate = 1.0e6;

const ferrox::Version correctionFilterVersion { 1, 1, 4 };

constexpr const char* customModelAttribute = "custom_model";

ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, juce::ParameterID { "gain", 0 }, "Gain", -18.0f, 18.0f, 0.0f, -1000.0f);
    ferrox::ParamUtils::createPercentParameter (params, juce::ParameterID { "condition", 0 }, "Condition", 0.5f);
    ferrox::ParamUtils::createBoolParameter (params, "sample_rate_corr_filter", "Sample Rate Correction Filter", true);
    return params;
}

/** The header of a model document: the shape and the rate it was trained at. */
struct ModelHeader
{
    BrindleAmp::ModelInputKind kind;
    int numInputs;
    double sampleRate;
};

ModelHeader readModelHeader (const nlohmann::json& document)
{
    const auto& header = document.at ("model_data");
    if (! header.is_object())
        (void) header.at ("hidden_size"); // the library's type error for a header that is no object

    // Absent fields fall back to one input and 44100 Hz, but a missing hidden_size becomes 0 and
    // is rejected below, so it is in effect required.
    const auto numInputs = header.contains ("input_size") ? header.at ("input_size").get<int>() : 1;
    const auto hiddenSize = header.contains ("hidden_size") ? header.at ("hidden_size").get<int>() : 0;
    const auto sampleRate = header.contains ("sample_rate") ? header.at ("sample_rate").get<double>() : 44100.0;

    if (hiddenSize != numUnits || (numInputs != 1 && numInputs != 2))
        throw std::exception(); // an unsupported network shape

    // Written as a negated range test so that a NaN fails it as well.
    if (! (sampleRate >= minModelRate && sampleRate <= maxModelRate))
        throw ferrox::neural::ModelLoadError ("\"sample_rate\" must lie between 1000 and 1000000 Hz, but is " + std::to_string (sampleRate));

    return { numInputs == 2 ? BrindleAmp::ModelInputKind::Conditioned : BrindleAmp::ModelInputKind::Unconditioned, numInputs, sampleRate };
}

template <typename DispatchedModel>
void setWeights (DispatchedModel& model, const ferrox::neural::LstmStateDict& weights)
{
    // The SSE and AVX networks are different types, so one generic lambda serves both. Layer 0 is
    // the LSTM, layer 1 the dense output.
    const auto load = [&weights] (auto& network)
    {
        auto& lstm = network.template getLayer<0>();
        auto& dense = network.template getLayer<1>();
        lstm.setInputWeights (weights.inputWeights);
        lstm.setRecurrentWeights (weights.recurrentWeights);
        lstm.setBias (weights.bias);
        dense.setWeights (weights.dense.weights);
        dense.setBias (weights.dense.bias);
    };

    // One build receives the weights, so a network switched to the other build needs this call
    // again; useSimdBuild makes it through fitModelToRates.
    if (auto* sse = model.getSseModel())
        load (*sse);
    else if (auto* avx = model.getAvxModel())
        load (*avx);
}

nlohmann::json parseBuiltInModel (int index)
{
    int numBytes = 0;
    const auto* data = BinaryData::getNamedResource (builtInModelResources[index].toRawUTF8(), numBytes);
    jassert (data != nullptr);
    return nlohmann::json::parse (data, data + numBytes);
}
} // namespace

BrindleAmp::BrindleAmp (juce::UndoManager* undoManager)
    : BaseProcessor ("Brindle", createParameterLayout(), undoManager)
{
    gainParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain"));
    conditionSource = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("condition"));
    sampleRateCorrParam = dynamic_cast<ferrox::BoolParameter*> (getVTS().getParameter ("sample_rate_corr_filter"));
    jassert (gainParam != nullptr && conditionSource != nullptr && sampleRateCorrParam != nullptr);

    conditionParam.attachParameter (conditionSource);
    addPopupMenuParameter ("sample_rate_corr_filter");

    uiOptions.backgroundColour = juce::Colours::cornsilk.darker (0.4f);
    uiOptions.powerColour = juce::Colours::cyan;
    uiOptions.description = "An implementation of the neural LSTM guitar amp modeller used by the Brindle project. "
                            "Supports loading custom models that are compatible with the Brindle Marrow plugin";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;

    // The build is chosen before the first model is loaded, so the weights
    // land in the build that plays them.
    if (ferrox::neural::CpuFeatures::ofThisProcessor().choosesAvxBuild())
    {
        juce::Logger::writeToLog ("Using RNN model with AVX SIMD instructions!");
        for (auto& model : conditionedModels)
            model.useAvxBuild();
        for (auto& model : unconditionedModels)
            model.useAvxBuild();
    }

    loadModel (0);
}

BrindleAmp::~BrindleAmp() = default;

const juce::StringArray& BrindleAmp::getBuiltInModelNames() { return builtInModelNames; }
int BrindleAmp::getNumBuiltInModels() { return builtInModelResources.size(); }
const juce::StringArray& BrindleAmp::getBuiltInModelResources() { return builtInModelResources; }
float BrindleAmp::getBuiltInOutputLevel (int index) { return index == mesaModelIndex ? mesaOutputLevel : 1.0f; }

//==============================================================================
void BrindleAmp::loadModel (int index, juce::Component* parent)
{
    // One index past the last is valid and asks for a custom file. With three built-in models, 0
    // to 2 load, 3 opens the chooser, and -1 or 4 does nothing.
    if (index < 0 || index > getNumBuiltInModels())
        return;

    if (index == getNumBuiltInModels())
    {
        openModelFileChooser (parent);
        return;
    }

    loadModelFromJson (parseBuiltInModel (index), builtInModelNames[index]);
    outputLevel = getBuiltInOutputLevel (index);
}

void BrindleAmp::loadModelFromJson (const nlohmann::json& modelDocument, const juce::String& displayName)
{
    // Everything is read and checked before anything of the current model
    // changes, so a rejected document leaves it playing as it was.
    const auto header = readModelHeader (modelDocument);
    auto weights = ferrox::neural::readLstmStateDict (modelDocument, header.numInputs, numUnits,
                                                      ferrox::neural::DenseBiasLength::atLeastOne);
    auto documentToKeep = modelDocument;
    // An empty name keeps whatever name the document already carries, which is how fromXML
    // restores a saved one.
    if (displayName.isNotEmpty())
        documentToKeep[modelNameKey] = displayName.toStdString();

    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        // Swapping is cheap under the spin lock, and the old weights end up in the local variable,
        // to be freed after the lock is released.
        std::swap (modelWeights, weights);
        modelSampleRate = header.sampleRate;
        modelInputKind = header.kind;
        fitModelToRates();
        // The condition ramp is not advanced while an unconditioned model plays, so it is reset
        // here instead of gliding from an outdated value.
        if (header.kind == ModelInputKind::Conditioned)
            conditionParam.reset();
    }

    {
        // The document has its own lock, which processAudio does not take, so copying or dumping
        // it cannot make a block miss the model.
        const juce::ScopedLock lock (jsonLock);
        std::swap (modelJson, documentToKeep);
    }

    notifyModelChanged();
}

// Brings the networks and the filter in line with the current weights and both rates. It takes no
// lock itself: callers must hold modelLock, and a spin lock is not re-entrant.
void BrindleAmp::fitModelToRates()
{
    correctionFilter.design (hostSampleRate, ferrox::drive::BrindleCorrectionFilter::shelfGain (hostSampleRate, modelSampleRate));
    correctionFilter.reset();

    // The delay of the recurrent state in host samples, so that it spans one model sample. A 96
    // kHz host with a 48 kHz model gives 2; a 44.1 kHz host gives about 0.92, raised to 1 because
    // feedback needs at least one sample.
    stateDelay = (float) std::max (hostSampleRate / modelSampleRate, 1.0);

    const auto fit = [this] (auto& models)
    {
        for (auto& model : models)
        {
            setWeights (model, modelWeights);
            model.prepare (stateDelay);
        }
    };

    // Only the networks of the current kind are fitted; the others get their weights when a load
    // switches the kind.
    if (modelInputKind == ModelInputKind::Conditioned)
        fit (conditionedModels);
    else
        fit (unconditionedModels);
}

void BrindleAmp::useSimdBuild (bool useAvx)
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    const auto rebuild = [useAvx] (auto& models)
    {
        for (auto& model : models)
        {
            if (useAvx)
                model.useAvxBuild();
            else
                model.useSseBuild();
        }
    };
    // Both kinds switch, although only the current one is refitted now, so a later load of the
    // other kind lands in the chosen build.
    rebuild (conditionedModels);
    rebuild (unconditionedModels);
    fitModelToRates();
}

void BrindleAmp::notifyModelChanged()
{
    // Runs at once on the message thread; from elsewhere (a state restored
    // by the host on its own thread) the listeners hear it there.
    messageThreadAction.call ([this] { modelChangeBroadcaster(); }, true);
}

juce::String BrindleAmp::getModelName() const
{
    const juce::ScopedLock lock (jsonLock);
    const auto name = modelJson.find (modelNameKey);
    if (name == modelJson.end() || ! name->is_string())
        return {};
    return juce::String::fromUTF8 (name->get_ref<const std::string&>().c_str());
}

nlohmann::json BrindleAmp::getModelJson() const
{
    const juce::ScopedLock lock (jsonLock);
    return modelJson;
}

//==============================================================================
void BrindleAmp::prepare (double sampleRate, int samplesPerBlock)
{
    const auto maxBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    inputGain.smoothing.prepare (sampleRate, maxBlockSize);
    inputGain.smoothing.process (inputGain.gain, 1);
    inputGain.smoothing.setRampLengthSeconds (0.1);

    conditionParam.prepare (sampleRate, maxBlockSize);
    conditionParam.setRampLengthSeconds (0.05);
    conditionParam.reset();

    {
        // Only the delay, the filter and the fixed-size weights change here:
        // the kept document stays as it is.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        hostSampleRate = sampleRate;
        fitModelToRates();
    }

    // The model lock must be free by now: the warm-up runs through processAudio, whose try-lock
    // would otherwise fail and return at once, leaving the network unsettled.
    dcBlocker.prepare (sampleRate, maxBlockSize);

    // Fixed-size passes, so the warm-up ends whatever the block size.
    ferrox::processors::warmUpOnSilence (warmUpBuffer, ferrox::processors::samplesForSettling (settlingSeconds, sampleRate),
                                         [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });
}

void BrindleAmp::processAudio (juce::AudioBuffer<float>& buffer)
{
    const juce::SpinLock::ScopedTryLockType lock (modelLock);
    if (! lock.isLocked())
        return; // a load is in progress: the block passes through

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    if (modelInputKind == ModelInputKind::Conditioned)
    {
        // The ramp advances once per block and both channels read the same values; advancing it
        // per channel would make them differ. "Gain" plays no part in this branch.
        conditionParam.process (numSamples);
        const auto* condition = conditionParam.getBuffer();
        for (int ch = 0; ch < numChannels; ++ch)
            conditionedModels[(size_t) ch].processBlock (buffer.getWritePointer (ch), condition, numSamples, true);
    }
    else
    {
        // The knob is offset by 12 dB: its default of 0 dB feeds the network at -12 dB, a factor
        // of about 0.25, and its top of +18 dB gives +6 dB, about 2.
        const auto gainDB = gainParam->getCurrentValue() - 12.0f;
        inputGain.gain = gainDB > -100.0f ? juce::Decibels::decibelsToGain (gainDB) : 0.0f;
        inputGain.process (ferrox::BlockView (buffer));
        for (int ch = 0; ch < numChannels; ++ch)
            unconditionedModels[(size_t) ch].processBlock (buffer.getWritePointer (ch), numSamples, true);
    }

    if (sampleRateCorrParam->get())
        for (int ch = 0; ch < numChannels; ++ch)
            correctionFilter.process (ch, buffer.getWritePointer (ch), numSamples);

    buffer.applyGain (outputLevel.load (std::memory_order_relaxed));

    dcBlocker.processAudio (buffer);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BrindleAmp::toXML()
{
    auto xml = BaseProcessor::toXML();

    // The whole document is stored as text, so a saved state can restore a custom model without
    // its file.
    const juce::ScopedLock lock (jsonLock);
    xml->setAttribute (customModelAttribute, juce::String::fromUTF8 (modelJson.dump().c_str()));
    return xml;
}

void BrindleAmp::fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition)
{
    // A null or attribute-free state gives an empty text. Parsing that throws, so it reaches the
    // fallback below, which logs only when there was text to reject.
    const auto text = xml != nullptr ? xml->getStringAttribute (customModelAttribute) : juce::String();
    try
    {
        loadModelFromJson (nlohmann::json::parse (text.toStdString()));
    }
    catch (const std::exception& e)
    {
        if (text.isNotEmpty())
            juce::Logger::writeToLog ("Brindle: the stored model could not be loaded, playing \"" + builtInModelNames[0] + "\" instead: " + e.what());
        loadModel (0);
    }

    BaseProcessor::fromXML (xml, version, loadPosition);

    // The base keeps every attribute in the parameter tree; the model is
    // saved anew from the one in use, never copied from there.
    getVTS().state.removeProperty (customModelAttribute, nullptr);

    // Has to follow the base restore, which sets the parameters from the state. A state from 1.1.3
    // ends with the filter off; one from 1.1.4 keeps its stored setting.
    if (version < correctionFilterVersion)
        sampleRateCorrParam->setValueNotifyingHost (0.0f);
}

std::optional<BaseProcessor::PlainValues> BrindleAmp::storedFormForVersion (const ferrox::Version& version, PlainValues intended) const
{
    // An earlier version cannot express the filter being on, because fromXML turns it off on load,
    // so there is no stored form to return. Values from 0.5 up count as on; anything else passes
    // unchanged.
    if (const auto filter = intended.find ("sample_rate_corr_filter"); version < correctionFilterVersion && filter != intended.end() && filter->second >= 0.5f)
        return std::nullopt;
    return intended;
}

FERROX_PROCESSOR_FACTORY (BrindleAmp);
