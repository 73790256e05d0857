// Build-time tool: writes the text of every factory preset into a folder.
//
//   generate_factory_presets <output folder> <number of designs>
//
// Each design becomes "Default.ferxpreset" or "FactoryPresetNN.ferxpreset",
// built on a graph of the registry's own processors. A design whose
// processors are not all in the registry yet gets an empty file, which the
// plug-in skips. Files are rewritten only when their text changes.

#include <thrum/processors/ProcessorRegistry.h>
#include <thrum/presets/factory/FactoryPresetWriter.h>

#include <juce_events/juce_events.h>

#include <fstream>
#include <iostream>
#include <iterator>

namespace
{
/** Writes only when the content differs, so what embeds the texts is not rebuilt for nothing. An empty text is an empty file. */
bool writeIfChanged (const juce::File& file, const juce::String& text)
{
    const auto path = file.getFullPathName().toStdString();
    const auto utf8 = text.toStdString();
    {
        std::ifstream in (path, std::ios::binary);
        if (in && std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()) == utf8)
            return true;
    }
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << utf8;
    out.close();
    return ! out.fail();
}

/** The graph logs its edits; building the presets is not worth a line each. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: generate_factory_presets <output folder> <number of designs>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);
    struct LoggerReset
    {
        ~LoggerReset() { juce::Logger::setCurrentLogger (nullptr); }
    } loggerReset;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto& designs = FactoryPresetDesigns::getDesigns();

    if (juce::String (argv[2]).getIntValue() != (int) designs.size())
    {
        std::cerr << "generate_factory_presets: the build expects " << argv[2] << " factory presets, the designs hold " << designs.size() << "\n";
        return 1;
    }
    if (! folder.createDirectory())
    {
        std::cerr << "generate_factory_presets: cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        for (int i = 0; i < (int) designs.size(); ++i)
        {
            const auto& design = designs[(size_t) i];
            const auto missing = FactoryPresetWriter::findMissingProcessors (design, getProcessorRegistry());
            const auto text = missing.isEmpty() ? FactoryPresetWriter::writePresetText (design, getProcessorRegistry()) : juce::String();

            const auto file = folder.getChildFile (FactoryPresetDesigns::getFileName (i));
            if (! writeIfChanged (file, text))
            {
                std::cerr << "generate_factory_presets: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "generate_factory_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
