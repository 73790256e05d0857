#include <thrum/processors/ProcessorRegistry.h>
#include <thrum/presets/PresetManager.h>
#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/presets/factory/FactoryPresetWriter.h>

#include <FactoryPresetTexts.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
using ferrox::Preset;

/** Every factory preset as the plug-in presents it: name, vendor, category, version, processors. */
struct FactoryRow
{
    const char* name;
    const char* vendor;
    const char* category;
    const char* version;
    bool graphCarriesVersion;
    std::vector<const char*> processors;
};

const std::vector<FactoryRow>& factoryTable()
{
    static const std::vector<FactoryRow> rows {
        { "Default", "FERX", "", "0.5.3", false, {} },
        { "Zuro Vova", "FERX", "Amps", "1.0.2", true, { "Zuro Vova", "Amp IRs" } },
        { "Vezuvoze Rude", "FERX", "Amps", "1.0.2", true, { "Vezuvoze Rude", "Amp IRs" } },
        { "Dunmore", "FERX", "Amps", "1.0.2", true, { "Baxandall EQ", "DM Amp", "Amp IRs" } },
        { "Instant Metal", "FERX", "Amps", "0.5.3", false, { "Ridir Ozod", "Amp IRs" } },
        { "Kiwi Bassman", "FERX", "Amps", "1.0.2", true, { "Devi Vezo Zivu", "Zode Vuzi Duzur", "Amp IRs" } },
        { "Modern Hi-Gain", "FERX", "Amps", "1.0.9", true, { "Gate", "Ridir Ozod", "Bassman Tone", "Brindle", "Amp IRs" } },
        { "Trumble ODS", "FERX", "Amps", "1.0.2", true, { "Trumble Tone", "Reruzor Ovada", "Trumble Tone", "Amp IRs" } },
        { "Zudirodav", "FERX", "Amps", "1.0.2", true, { "Zudirodav Trem.", "Zudirodav Tone", "Rirovuzur Izuvi", "Amp IRs" } },
        { "Winnipeg", "FERX", "Amps", "1.0.9", true, { "Trainer Tone", "Trainer Rev.", "Amp IRs" } },
        { "Chopped Flange", "FERX", "Modulation", "1.0.9", true, { "Tremolo", "Flanger", "Shimmer Reverb" } },
        { "Laser Cave", "FERX", "Modulation", "1.2.1", true, { "Laser Trem", "Smooth Reverb" } },
        { "Mixed In Modulation", "FERX", "Modulation", "1.0.9", true, { "Rotary", "Chorus", "Scanner Vibrato", "Stereo Merger", "Mixer" } },
        { "Muffler Phase", "FERX", "Modulation", "1.2.1", true, { "Muff Drive", "Muff Tone", "Dozu Zodiv" } },
        { "Seasick Phase", "FERX", "Modulation", "1.0.9", true, { "Phaser4", "Phaser8", "Stereo Merger" } },
        { "American Sound", "FERX", "Pedals", "1.0.2", false, { "Rarive Devar", "Blonde Tone" } },
        { "Big Muff", "FERX", "Pedals", "0.5.3", false, { "Bass Cleaner", "Muff Drive", "Muff Tone" } },
        { "Big Muff (Ram's Head 56)", "FERX", "Pedals", "1.1.0", true, { "Muff Drive", "Muff Tone" } },
        { "Big Muff (Russian)", "FERX", "Pedals", "1.1.0", true, { "Muff Drive", "Muff Tone" } },
        { "Big Muff (Triangle)", "FERX", "Pedals", "1.1.0", true, { "Muff Drive", "Muff Tone" } },
        { "Vavezud", "FERX", "Pedals", "0.5.3", false, { "Vavezud", "Treble Booster" } },
        { "Expandora", "FERX", "Pedals", "1.2.2", true, { "Dedozid Ozore", "High Cut" } },
        { "Hot Cakes", "FERX", "Pedals", "1.1.7", true, { "Flapjack" } },
        { "Hot Fuzz", "FERX", "Pedals", "1.1.7", true, { "Fuzz Machine", "Baxandall EQ" } },
        { "King Of Tone", "FERX", "Pedals", "0.5.3", false, { "Tone King", "SVF" } },
        { "MXR Distortion", "FERX", "Pedals", "0.5.3", false, { "Distortion Plus" } },
        { "OctaVerb", "FERX", "Pedals", "1.2.2", true, { "Poly Octave", "Phaser4", "Smooth Reverb", "Mixer" } },
        { "RAT", "FERX", "Pedals", "1.1.7", true, { "Mouse Drive", "High Cut" } },
        { "Tube Screamer", "FERX", "Pedals", "0.5.3", false, { "Tube Screamer", "TS-Tone", "Clean Gain" } },
        { "Wah Pedal", "FERX", "Pedals", "1.1.7", true, { "MIDI Modulator", "Crying Child" } },
        { "ZenDrive", "FERX", "Pedals", "0.5.3", false, { "Yen Drive", "High Cut" } },
        { "Player 01", "FERX", "Players", "1.0.2", true, { "Hollis", "Treble Booster", "Amp IRs" } },
        { "Player 02", "FERX", "Players", "1.0.2", false, { "Muff Drive", "Muff Tone", "Treble Booster", "Baxandall EQ", "Amp IRs" } },
        { "Player 03", "FERX", "Players", "1.0.9", true, { "Compressor", "Chorus", "Graphic EQ", "Vavezud", "Distortion Plus", "Amp IRs", "Delay", "Smooth Reverb" } },
        { "Player 04", "FERX", "Players", "1.0.9", true, { "Compressor", "Range Booster", "Distortion Plus", "High Cut", "Chorus", "Delay" } },
        { "Player 05", "FERX", "Players", "1.0.9", true, { "Range Booster", "Dediri D", "Amp IRs", "Rotary", "Spring Reverb" } },
        { "Player 06", "FERX", "Players", "1.0.9", true, { "Vavezud", "Ridir Ozod", "Blonde Tone", "Amp IRs" } },
        { "Player 07", "FERX", "Players", "0.5.3", false, { "Range Booster", "Muff Drive", "Muff Tone", "Tube Screamer", "TS-Tone", "Delay" } },
        { "Player 08", "FERX", "Players", "0.5.3", false, { "Tube Screamer", "TS-Tone", "Distortion Plus", "Muff Tone", "SVF", "Envelope Filter" } },
        { "Player 09", "FERX", "Players", "0.5.3", false, { "Compressor", "Tremolo", "Vavezud", "Bassman Tone", "Envelope Filter", "Spring Reverb" } },
        { "Player 10", "FERX", "Players", "0.5.3", false, { "Range Booster", "Compressor", "Tube Screamer", "TS-Tone", "Tremolo", "Delay", "Spring Reverb" } },
        { "Player 11", "FERX", "Players", "0.5.3", false, { "Yen Drive", "Baxandall EQ", "Tremolo", "Delay", "Spring Reverb" } },
        { "Player 12", "FERX", "Players", "0.5.3", false, { "Distortion Plus", "Muff Drive", "Muff Tone", "Chorus" } },
        { "Player 13", "FERX", "Players", "0.5.3", false, { "Bass Cleaner", "Tube Screamer", "High Cut", "Amp IRs" } },
        { "Player 14", "FERX", "Players", "1.0.9", true, { "Yen Drive", "TS-Tone", "Chorus", "Dediri D", "Amp IRs" } },
        { "Player 15", "FERX", "Players", "0.5.3", false, { "Vavezud", "Bass Cleaner", "Tube Screamer", "TS-Tone", "Baxandall EQ" } },
        { "Player 16", "FERX", "Players", "1.0.2", true, { "Baxandall EQ", "Muff Drive", "Muff Tone", "Dirty Tube", "Amp IRs" } },
        { "Gainful Clipper", "Guest", "Pedals", "1.1.0", true, { "Muff Clipper", "Muff Clipper", "Muff Tone" } },
        { "Violet Mist", "Guest", "Pedals", "1.1.0", true, { "Muff Clipper", "Muff Clipper", "Muff Tone" } },
    };
    return rows;
}

bool allProcessorsExist (const FactoryRow& row)
{
    for (const auto* name : row.processors)
        if (getProcessorRegistry().count (name) == 0)
            return false;
    return true;
}

const FactoryRow* findRow (const juce::String& name)
{
    for (const auto& row : factoryTable())
        if (name == row.name)
            return &row;
    return nullptr;
}

Preset makePreset (const char* name, const char* vendor, const char* category)
{
    return Preset { name, vendor, juce::XmlElement ("s"), category };
}
} // namespace

//==============================================================================
TEST (FactoryPresets, TheDesignsAreTheTableOfFactoryPresets)
{
    const auto& designs = FactoryPresetDesigns::getDesigns();
    ASSERT_EQ (designs.size(), factoryTable().size());
    EXPECT_EQ (FactoryPresetTexts::namedResourceListSize, (int) designs.size());

    for (size_t i = 0; i < designs.size(); ++i)
    {
        const auto& design = designs[i];
        const auto& row = factoryTable()[i];
        EXPECT_EQ (design.name, row.name);
        EXPECT_EQ (design.vendor, row.vendor) << row.name;
        EXPECT_EQ (design.category, row.category) << row.name;
        EXPECT_EQ (design.version, row.version) << row.name;
        EXPECT_EQ (design.graphCarriesVersion, row.graphCarriesVersion) << row.name;
        ASSERT_EQ (design.processors.size(), row.processors.size()) << row.name;
        for (size_t p = 0; p < row.processors.size(); ++p)
            EXPECT_EQ (design.processors[p].name, row.processors[p]) << row.name;

        // Every processor is wired, and every cable stays inside the design.
        std::set<int> wired;
        for (const auto& cable : design.getCables())
        {
            EXPECT_LT (cable.from, (int) design.processors.size()) << row.name;
            EXPECT_LT (cable.to, (int) design.processors.size()) << row.name;
            wired.insert (cable.from);
            wired.insert (cable.to);
        }
        for (int p = 0; p < (int) design.processors.size(); ++p)
            EXPECT_EQ (wired.count (p), 1u) << row.name << " processor " << p;
    }
}

TEST (FactoryPresets, TheTextsFollowTheirVersionsAndHoldTheRegistrysProcessors)
{
    const auto presets = PresetManager::getFactoryPresets();

    std::set<juce::String> names;
    for (const auto& preset : presets)
    {
        names.insert (preset.getName());
        const auto* row = findRow (preset.getName());
        ASSERT_NE (row, nullptr) << preset.getName();
        EXPECT_EQ (preset.getVendor(), row->vendor);
        EXPECT_EQ (preset.getCategory(), row->category);
        EXPECT_EQ (preset.getVersion().toString(), row->version);
        EXPECT_EQ (preset.getPresetFile(), juce::File()) << "no factory text names a file";

        const auto* graph = preset.getState();
        EXPECT_EQ (graph->getTagName(), "proc_chain");
        EXPECT_EQ (graph->hasAttribute ("state_plugin_version"), row->graphCarriesVersion) << row->name;
        if (row->graphCarriesVersion)
        {
            EXPECT_EQ (graph->getStringAttribute ("state_plugin_version"), row->version);
        }
    }

    // Exactly the designs whose processors all exist are carried.
    for (const auto& row : factoryTable())
        EXPECT_EQ (names.count (row.name), allProcessorsExist (row) ? 1u : 0u) << row.name;
}

TEST (FactoryPresets, TheEmbeddedTextsAreTheWritersTextsAndCarryExtraInfoFromOneZeroTwo)
{
    const auto& designs = FactoryPresetDesigns::getDesigns();
    for (int i = 0; i < (int) designs.size(); ++i)
    {
        const auto resourceName = FactoryPresetDesigns::getFileName (i).replaceCharacter ('.', '_');
        int size = 0;
        const auto* data = FactoryPresetTexts::getNamedResource (resourceName.toRawUTF8(), size);
        ASSERT_NE (data, nullptr) << resourceName;
        const auto text = juce::String::fromUTF8 (data, size);

        if (! FactoryPresetWriter::findMissingProcessors (designs[(size_t) i], getProcessorRegistry()).isEmpty())
        {
            EXPECT_EQ (size, 0) << designs[(size_t) i].name;
            continue;
        }

        EXPECT_EQ (text, FactoryPresetWriter::writePresetText (designs[(size_t) i], getProcessorRegistry())) << "the build's texts are up to date";
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));
        EXPECT_FALSE (text.contains ("preset_file"));
        EXPECT_FALSE (text.contains ("forwarding_params_slot_index"));
        EXPECT_EQ (text.contains ("<extra_info/>"), designs[(size_t) i].hasExtraInfo()) << designs[(size_t) i].name;
    }
}

TEST (FactoryPresets, TheWriterRefusesSettingsThatNameNoParameter)
{
    auto design = FactoryPresetDesigns::getDesigns()[0];
    design.processors.push_back ({ "Clean Gain", 0.5f, 0.5f, { { "no_such_parameter", 1.0f } } });
    design.cables.clear();
    EXPECT_THROW (FactoryPresetWriter::writePresetText (design, getProcessorRegistry()), std::runtime_error);

    design.processors.back() = { "Not A Processor", 0.5f, 0.5f, {} };
    EXPECT_EQ (FactoryPresetWriter::findMissingProcessors (design, getProcessorRegistry()), juce::StringArray { "Not A Processor" });
    EXPECT_THROW (FactoryPresetWriter::writePresetText (design, getProcessorRegistry()), std::runtime_error);
}

TEST (FactoryPresets, TheWriterSetsEachDesignsParameters)
{
    const auto presets = PresetManager::getFactoryPresets();
    for (const auto& design : FactoryPresetDesigns::getDesigns())
    {
        if (! FactoryPresetWriter::findMissingProcessors (design, getProcessorRegistry()).isEmpty() || design.processors.empty())
            continue;

        const auto preset = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p.getName() == design.name; });
        ASSERT_NE (preset, presets.end());
        EXPECT_EQ (preset->getState()->getNumChildElements(), (int) design.processors.size() + 2) << "the processors, then input and output";
    }
}

//==============================================================================
TEST (FactoryPresets, TheSortRule)
{
    std::vector<Preset> presets;
    presets.push_back (makePreset ("b", "Vendor", "Cat"));
    presets.push_back (makePreset ("A", "Vendor", ""));
    presets.push_back (makePreset ("a", "Vendor", "Cat"));
    presets.push_back (makePreset ("z", "lower", ""));
    presets.push_back (makePreset ("B", "Vendor", ""));
    presets.push_back (makePreset ("Z", "Vendor", "Cat"));
    presets.push_back (makePreset ("x", "Vendor", "Amps"));
    presets.push_back (makePreset ("y", "Alpha", "Zeta"));
    PresetManager::sortPresets (presets);

    std::vector<juce::String> order;
    for (const auto& p : presets)
        order.push_back (p.getVendor() + "/" + p.getCategory() + "/" + p.getName());
    EXPECT_EQ (order, (std::vector<juce::String> { "Alpha/Zeta/y",
                                                   "Vendor//B", "Vendor//A",
                                                   "Vendor/Amps/x",
                                                   "Vendor/Cat/Z", "Vendor/Cat/a", "Vendor/Cat/b",
                                                   "lower//z" }));
}
