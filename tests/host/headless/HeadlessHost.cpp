// A host without a display, as a render server or a batch job runs one:
// loads the bundles given on the command line through JUCE's VST3 hosting,
// lists its parameters, asks for its editor, processes audio and saves and
// restores its state. Exits 0 when every bundle did all of it; a bundle that
// takes the process down fails the test by itself.
#include <support/ProcessSandbox.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int failures = 0;

void check (bool condition, const juce::String& bundle, const char* what)
{
    if (condition)
        return;
    std::cerr << bundle << ": " << what << "\n";
    ++failures;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, const juce::String& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

void process (juce::AudioPluginInstance& plugin, const juce::String& bundle)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.03f * (float) (b * blockSize + i)));
        plugin.processBlock (buffer, midi);
    }
    auto finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            finite = finite && std::isfinite (buffer.getSample (ch, i));
    check (finite, bundle, "processed audio is not finite");
}

void exercise (juce::VST3PluginFormat& format, const juce::String& bundle)
{
    auto plugin = load (format, bundle);
    check (plugin != nullptr, bundle, "does not load");
    if (plugin == nullptr)
        return;

    const auto& parameters = plugin->getParameters();
    check (! parameters.isEmpty(), bundle, "lists no parameters");
    for (auto* parameter : parameters)
        check (parameter->getName (64).isNotEmpty() || parameter->getText (parameter->getValue(), 64).isNotEmpty(), bundle,
               "a parameter has neither name nor text");

    // JUCE's hosting answers this by creating the module's view.
    check (plugin->hasEditor(), bundle, "has no editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    editor.reset();

    process (*plugin, bundle);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    check (saved.getSize() > 0, bundle, "saves an empty state");

    auto restored = load (format, bundle);
    check (restored != nullptr, bundle, "a second instance does not load");
    if (restored != nullptr)
    {
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        process (*restored, bundle);
        restored->releaseResources();
    }
    plugin->releaseResources();
}
} // namespace

int main (int argc, char* argv[])
{
    const ferrox::test::ProcessSandbox sandbox;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    for (int i = 1; i < argc; ++i)
    {
        exercise (format, juce::String::fromUTF8 (argv[i]));
        std::cout << argv[i] << ": done\n";
    }
    return failures == 0 ? 0 : 1;
}
