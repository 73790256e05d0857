// The settings file as the user or another instance may leave it: any bytes,
// found when an instance starts or read again while it runs. Whatever the
// file holds, the registered settings keep a value of their own kind, and
// what the settings write back is read back whole.
//
// Every input gets settings of its own: settings keep every key they have
// ever read, so settings shared by all inputs would grow with every input,
// and the run would slow down and depend on the inputs before.
#include "support/FuzzCheck.h"

#include <thrum/core/GlobalPluginSettings.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <unistd.h>

namespace
{
/** A period no fuzz run reaches: the file is read only when the input asks. */
constexpr int noWatch = 1 << 30;

struct SettingsFixture
{
    SettingsFixture()
    {
        folder.createDirectory();

        // Settings start JUCE's timer thread, which joins JUCE's list of
        // objects deleted at shutdown. Started here, while the fixture is
        // being made, that list outlives the fixture, whose runtime empties it
        // at exit.
        ferrox::GlobalPluginSettings first;
        first.initialise (file, noWatch);
    }

    ~SettingsFixture() { folder.deleteRecursively(); }

    /** Registers the settings the checks use, as the plug-in's parts do. */
    static void registerSettings (ferrox::GlobalPluginSettings& settings)
    {
        settings.addProperties ({ { "default_zoom", 1.0 }, { "show_tips", true }, { "theme", "dark" } });
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // In memory where the system has a RAM folder: every input writes the file a few times.
    juce::File folder = (juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm")
                                                                : juce::File::getSpecialLocation (juce::File::tempDirectory))
                            .getChildFile ("ferrox-fuzz-settings-" + juce::String ((int) ::getpid()));
    juce::File file = folder.getChildFile (".plugin_settings.json");
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SettingsFixture fixture;
    static int round = 0;
    ++round;

    ferrox::GlobalPluginSettings settings;
    if (round % 2 == 0)
    {
        // The file as an instance finds it when it starts.
        FERROX_FUZZ_CHECK (fixture.file.replaceWithData (data, size));
        settings.initialise (fixture.file, noWatch);
        SettingsFixture::registerSettings (settings);
    }
    else
    {
        // The file as the user or another instance changes it while this one runs.
        fixture.file.deleteFile();
        settings.initialise (fixture.file, noWatch);
        SettingsFixture::registerSettings (settings);
        FERROX_FUZZ_CHECK (fixture.file.replaceWithData (data, size));
        settings.loadSettingsFromFile();
    }

    // Files that could not be used were moved aside; the fuzzer makes many.
    for (const auto& aside : fixture.folder.findChildFiles (juce::File::findFiles, false, "*.bad*"))
        aside.deleteFile();

    // Every registered setting still holds a value of its kind, and one of
    // them (each in turn: every write is a whole file) takes a new value,
    // which is written and read back whole.
    FERROX_FUZZ_CHECK (std::isfinite (settings.getProperty<double> ("default_zoom")));
    const auto flip = (round / 3) % 2 == 0;
    switch (round % 3)
    {
        case 0:
            settings.setProperty ("default_zoom", flip ? 1.5 : 1.0);
            FERROX_FUZZ_CHECK (settings.getProperty<double> ("default_zoom") == (flip ? 1.5 : 1.0));
            break;
        case 1:
            settings.setProperty ("show_tips", flip);
            FERROX_FUZZ_CHECK (settings.getProperty<bool> ("show_tips") == flip);
            break;
        default:
            settings.setProperty ("theme", juce::String (flip ? "light" : "dark"));
            FERROX_FUZZ_CHECK (settings.getProperty<juce::String> ("theme") == (flip ? "light" : "dark"));
            break;
    }
    const auto zoom = settings.getProperty<double> ("default_zoom");
    const auto tips = settings.getProperty<bool> ("show_tips");
    const auto theme = settings.getProperty<juce::String> ("theme");
    FERROX_FUZZ_CHECK (settings.loadSettingsFromFile());
    FERROX_FUZZ_CHECK (settings.getProperty<double> ("default_zoom") == zoom);
    FERROX_FUZZ_CHECK (settings.getProperty<bool> ("show_tips") == tips);
    FERROX_FUZZ_CHECK (settings.getProperty<juce::String> ("theme") == theme);
    return 0;
}
