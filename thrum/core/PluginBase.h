#pragma once

#include <thrum/core/CLAPInfoExtensions.h>
#include <thrum/core/ParameterLayout.h>
#include <thrum/core/PresetManager.h>
#include <thrum/core/ProgramAdapter.h>
#include <thrum/core/state/StateXml.h>

#include <clap_juce_extensions/clap-juce-extensions.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ferrox
{
/**
    The name JUCE's wrapper type has in logs and diagnostics: "CLAP" when no
    JUCE wrapper made the instance but the CLAP flag is set, else the JUCE
    wrapper type's name; empty for an unknown type.
*/
juce::String getWrapperTypeName (juce::AudioProcessor::WrapperType wrapperType, bool isCLAP);

/**
    The framework's base for a plug-in's audio processor: it answers the host
    calls that every plug-in of the framework answers the same way.

    It owns the parameter tree ("Parameters"), the preset-manager slot (empty
    until the plug-in creates a manager) and the program adapter, through
    which the host's programs are the manager's presets. Its block processing
    flushes denormals around the plug-in's processAudioBlock; its state is the
    parameter tree alone; it accepts mono-to-mono and stereo-to-stereo.

    Processor is the plug-in class; it provides the static constant
    pluginName and the static buildParameterLayout that fills the tree.
*/
template <class Processor>
class PluginBase : public juce::AudioProcessor,
                   public CLAPExtensions::CLAPInfoExtensions,
                   public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
public:
    /** The parameter tree's type: the tag of its element in a saved state. Never changes, so any thread may read it. */
    static constexpr const char* parameterTreeType = "Parameters";

    /**
        The tree records into undoManager (which may be constructed after this
        base: only its address is kept here).
    */
    explicit PluginBase (juce::UndoManager* undoManager = nullptr)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          paramTree (*this, undoManager, parameterTreeType, toParameterLayout (Processor::buildParameterLayout())),
          programs (std::make_unique<ProgramAdapter::PresetsProgramAdapter> (presets))
    {
    }

    /** Deletes the program adapter, then the preset manager, then the tree. */
    ~PluginBase() override
    {
        programs.reset();
        presets.reset();
    }

    const juce::String getName() const override { return Processor::pluginName; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    }

    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;

    /** Denormals are flushed for the whole call and the previous mode is restored before returning to the host. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const juce::ScopedNoDenormals noDenormals;
        processAudioBlock (buffer);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return programs->getNumPrograms(); }
    int getCurrentProgram() override { return programs->getCurrentProgram(); }
    void setCurrentProgram (int index) override { programs->setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return programs->getProgramName (index); }
    void changeProgramName (int index, const juce::String& newName) override { programs->changeProgramName (index, newName); }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        const auto state = paramTree.copyState();
        if (const auto xml = state.createXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto xml = readStateXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->hasTagName (paramTree.state.getType()))
            return;

        // Replaced under the tree's lock; the tree then clears its undo history.
        paramTree.replaceState (juce::ValueTree::fromXml (*xml));
    }

    /** Mono in to mono out, or stereo in to stereo out. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto output = layouts.getMainOutputChannelSet();
        if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == output;
    }

    /** The preset manager, or null while the plug-in has none. */
    [[nodiscard]] PresetManager* getPresetManager() const noexcept { return presets.get(); }

    /** The block hook that the base's processBlock calls with denormals flushed. */
    virtual void processAudioBlock (juce::AudioBuffer<float>& buffer) = 0;

    [[nodiscard]] juce::String getWrapperTypeName() const { return ferrox::getWrapperTypeName (wrapperType, is_clap); }

    juce::AudioProcessorValueTreeState paramTree;

protected:
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<ProgramAdapter::BaseProgramAdapter> programs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBase)
};
} // namespace ferrox
