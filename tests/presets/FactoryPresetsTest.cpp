/*
 * Checks the factory presets all the way from their designs to the sound they make. A hand-written
 * table is compared with the designs, the embedded texts and the presets the manager hands out, so
 * a change in one of them has to be made in the table too. The fixture then loads a preset's graph
 * into a fresh chain, where tests read back its processors, values and cables and play a synthetic
 * guitar line through it. The last test covers single processors, storing a value in the form of
 * an older version and loading it again.
 */
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/processors/ProcessorRegistry.h>
#include <thrum/processors/drive/BrindleAmp.h>
#include <thrum/presets/PresetManager.h>
#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/presets/factory/FactoryPresetWriter.h>

#include <BinaryData.h>
#include <FactoryPresetTexts.h>

#include <graph/GraphTestProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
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
    // True when the graph element itself has a state_plugin_version attribute, which must then
    // equal the version above. When false, that version stands with the preset alone and the graph
    // has no such attribute.
    bool graphCarriesVersion;
    std::vector<const char*> processors;
};

// Built once and kept for the whole run, so pointers into it stay valid. The row order is part of
// the expectation: the designs are compared with it index by index.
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

// A row with no processors, such as "Default", passes the loop untouched and counts as complete,
// so it is expected among the carried presets.
bool allProcessorsExist (const FactoryRow& row)
{
    for (const auto* name : row.processors)
        if (getProcessorRegistry().count (name) == 0)
            return false;
    return true;
}

// Gives a pointer into the lasting table, or null for a name without a row, which callers have to
// check.
const FactoryRow* findRow (const juce::String& name)
{
    for (const auto& row : factoryTable())
        if (name == row.name)
            return &row;
    return nullptr;
}

// Only vendor, category and name matter to the sort test, so the state is a bare element with a
// throwaway tag.
Preset makePreset (const char* name, const char* vendor, const char* category)
{
    return Preset { name, vendor, juce::XmlElement ("s"), category };
}

// getValue() is normalised to 0 to 1; the parameter's range turns it back into the units the
// designs are written in.
float plainValue (const juce::RangedAudioParameter& param)
{
    return param.convertFrom0to1 (param.getValue());
}

/** Loaded values come back through text and the parameter's own range: equal up to float rounding of the stored form. */
bool nearlyEqual (const juce::RangedAudioParameter& param, float loaded, float intended)
{
    // The tolerance grows with the value but never drops below 1e-4, plus a millionth of the
    // range. An intended 2500 may be off by 0.25 and an intended 0.5 by 0.0001, each with the
    // range's share on top.
    const auto& range = param.getNormalisableRange();
    return std::abs (loaded - intended) <= 1.0e-4f * std::max (1.0f, std::abs (intended)) + 1.0e-6f * (range.end - range.start);
}

/** Every parameter of a processor by id. */
std::map<juce::String, juce::RangedAudioParameter*> parametersOf (BaseProcessor& processor)
{
    // The map does not own the parameters, so the processor must outlive it. Parameters that are
    // not ranged have no id here and are left out.
    std::map<juce::String, juce::RangedAudioParameter*> params;
    for (auto* p : processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            params[param->getParameterID()] = param;
    return params;
}

// Null when no design has the name; otherwise a pointer into the list of designs, not a copy.
const FactoryPresetDesigns::PresetDesign* findDesign (const juce::String& name)
{
    for (const auto& design : FactoryPresetDesigns::getDesigns())
        if (design.name == name)
            return &design;
    return nullptr;
}

/** The factory preset's graph element, as the plug-in carries it. */
std::unique_ptr<juce::XmlElement> factoryGraph (const juce::String& name)
{
    // The element is copied with all its children, so the caller owns a graph that does not depend
    // on the preset list. Null means that no preset of that name is carried.
    for (const auto& preset : PresetManager::getFactoryPresets())
        if (preset.getName() == name)
            return std::make_unique<juce::XmlElement> (*preset.getState());
    return nullptr;
}

nlohmann::json parseResource (const char* resourceName)
{
    int numBytes = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, numBytes);
    // An unknown resource gives a null JSON value instead of an error, so callers test is_object()
    // before they trust a comparison. Malformed text makes parse throw, which fails the test.
    return data != nullptr ? nlohmann::json::parse (data, data + numBytes) : nlohmann::json();
}

/** A fresh graph of the registry's processors, as a new plug-in instance has it, at 1x and 48 kHz. */
class FactoryPresetGraph : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    FactoryPresetGraph()
    {
        // Set before prepare(), so that the chain is prepared with the oversampling choice already
        // in place.
        host.setPlainValue ("os_factor", 0.0f);
        chain.prepare (sampleRate, blockSize);
    }

    /** Loads the factory preset as the preset manager does: with the version its graph element reads as. */
    void load (const juce::XmlElement& graph)
    {
        chain.getStateHelper().loadChainStateNow (graph, ferrox::readStateVersion (graph), true, nullptr);
    }

    /** The loaded processor that stands where the design's processor index is, or the graph's ends. */
    BaseProcessor* processorAt (int index)
    {
        if (index == FactoryPresetDesigns::graphInput)
            return &chain.getInputProcessor();
        if (index == FactoryPresetDesigns::graphOutput)
            return &chain.getOutputProcessor();
        return chain.getProcessors()[(size_t) index].get();
    }

    /** Every cable of the graph as "from:port>to:port" with design indices. */
    std::set<juce::String> loadedCables()
    {
        // Turns a processor pointer into the design's numbering by identity, not by name, since a
        // graph can hold two processors of the same name. The value -100 marks a pointer that is
        // not in the chain, so a stray cable shows up in the comparison and is not silently
        // dropped.
        const auto indexOf = [this] (const BaseProcessor* p)
        {
            if (p == &chain.getInputProcessor())
                return FactoryPresetDesigns::graphInput;
            if (p == &chain.getOutputProcessor())
                return FactoryPresetDesigns::graphOutput;
            for (size_t i = 0; i < chain.getProcessors().size(); ++i)
                if (chain.getProcessors()[i].get() == p)
                    return (int) i;
            return -100;
        };

        std::set<juce::String> cables;
        // Cables are read from the end they start at, so each is met once. The output processor is
        // left out because nothing starts there.
        std::vector<const BaseProcessor*> starts { &chain.getInputProcessor() };
        for (const auto& p : chain.getProcessors())
            starts.push_back (p.get());
        for (const auto* start : starts)
            for (int port = 0; port < start->getNumOutputs(); ++port)
                for (const auto& c : start->getOutputConnections (port))
                    cables.insert (describeCable ({ indexOf (start), port, indexOf (c.endProc), c.endPort }));
        // A set has no order of its own, so two graphs compare equal however their cables were
        // added.
        return cables;
    }

    // Used for both the loaded and the designed cables, so the two sets can be compared as text. A
    // cable from port 0 of processor 0 to port 0 of processor 1 reads "0:0>1:0".
    static juce::String describeCable (const FactoryPresetDesigns::CableDesign& c)
    {
        return juce::String (c.from) + ":" + juce::String (c.fromPort) + ">" + juce::String (c.to) + ":" + juce::String (c.toPort);
    }

    /** A guitar-like line: plucked notes (a few decaying harmonics) every quarter second, at a level a pickup gives. */
    static float guitarNote (int index, float age)
    {
        // The index wraps round after six notes, so the line can run for any length; it must not
        // be negative.
        static constexpr float notes[] { 82.41f, 110.0f, 146.83f, 196.0f, 123.47f, 164.81f };
        const auto f = notes[index % 6];
        auto x = 0.0f;
        for (int h = 1; h <= 5; ++h)
            x += std::sin (juce::MathConstants<float>::twoPi * f * (float) h * age) / (float) (h * h);
        // Harmonic h is weighted by 1/h², so the five sum to at most 1.46 and the note stays below
        // 0.44. At age 0 every sine is zero, so a note starts without a step, and after a quarter
        // second the decay has brought it down to about 22 %.
        return 0.3f * std::exp (-6.0f * age) * x;
    }

    /** Plucked notes every quarter second; each pluck damps the string before it over a few milliseconds, as a pick does, instead of a click no guitar makes. */
    static float guitarLine (int t)
    {
        // A note lasts 12000 samples at 48 kHz. Sample 30000 gives index 2 and a remainder of
        // 6000, which is an age of 0.125 s.
        const auto noteLength = (int) (0.25 * sampleRate);
        const auto index = t / noteLength;
        const auto age = (float) (t % noteLength) / (float) sampleRate;
        auto x = guitarNote (index, age);
        // The old note goes on from age 0.25 s, exactly where it stood when the new one began, and
        // starts with a damping factor of 1, so the waveform has no jump at the change. With a 3
        // ms time constant it is down to about 5 % after 9 ms. The first note has none before it.
        if (index > 0)
            x += guitarNote (index - 1, age + 0.25f) * std::exp (-age / 0.003f);
        return x;
    }

    /** The line through the graph, in both channels; the output after the graph's own stage. */
    juce::AudioBuffer<float> play (double seconds)
    {
        // 1.5 seconds give 72000 samples, which is 140 full blocks and a last one of 320.
        const auto numSamples = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> result (2, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = std::min (blockSize, numSamples - start);
            // The last block may be shorter, and the graph must see only its real samples. The
            // final flag keeps the allocated memory, which is enough because n never exceeds
            // blockSize.
            block.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                block.setSample (0, i, guitarLine (start + i));
                block.setSample (1, i, guitarLine (start + i));
            }

            // Refers to the buffer's samples without copying them, so it is made after the resize,
            // and the graph's output lands in the same buffer.
            juce::dsp::AudioBlock<float> audio { block };
            {
                // The inner scope holds the chain's processing lock just for the graph call and
                // lets go of it before the result is copied out.
                const juce::SpinLock::ScopedLockType lock (chain.getProcessingLock());
                chain.processGraph (audio, false, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                result.copyFrom (ch, start, block, ch, 0, n);
        }
        return result;
    }

    // The order of these members matters. The host and the store take the undo manager's address,
    // and the chain is built from the store, the host's state and the preset pointer, so it comes
    // last and is destroyed first. The preset pointer stays null: these tests load graphs
    // directly.
    juce::UndoManager undoManager;
    ferrox::test::ParameterHost host { ferrox::test::makeGlobalParameters(), &undoManager };
    ProcessorStore store { &undoManager, getProcessorRegistry() };
    std::unique_ptr<ferrox::PresetManager> presets;
    ProcessorChain chain { store, host.vts, presets, [] (int) {} };
};

/** Every design whose processors all exist, by name, for parameterised tests. */
std::vector<std::string> designNames()
{
    // Called while the parameterised tests are being registered, before any fixture exists, so it
    // can use only the designs and the registry. A design with a missing processor gets no test of
    // its own; NoDesignWaitsForAMissingProcessor reports it.
    std::vector<std::string> names;
    for (const auto& design : FactoryPresetDesigns::getDesigns())
        if (FactoryPresetWriter::findMissingProcessors (design, getProcessorRegistry()).isEmpty())
            names.push_back (design.name.toStdString());
    return names;
}

// Joins the graph fixture with a string parameter: GetParam() is the design's name, and each name
// runs on a newly built chain.
class EachFactoryPreset : public FactoryPresetGraph, public ::testing::WithParamInterface<std::string>
{
};
} // namespace

//==============================================================================
TEST (FactoryPresets, TheDesignsAreTheTableOfFactoryPresets)
{
    const auto& designs = FactoryPresetDesigns::getDesigns();
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ (designs.size(), factoryTable().size());
    // One embedded text for each design, counting those that are empty for want of a processor.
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
        // Fatal for the same reason as the count of designs: the next loop indexes both lists of
        // processors.
        ASSERT_EQ (design.processors.size(), row.processors.size()) << row.name;
        for (size_t p = 0; p < row.processors.size(); ++p)
            EXPECT_EQ (design.processors[p].name, row.processors[p]) << row.name;

        // Every processor is wired, and every cable stays inside the design.
        std::set<int> wired;
        // Only the upper bound is checked, since the graph's own input and output have special
        // indices outside the processor list. These land in the set as well, but the lookup
        // afterwards asks only for indices from 0 up.
        for (const auto& cable : design.getCables())
        {
            EXPECT_LT (cable.from, (int) design.processors.size()) << row.name;
            EXPECT_LT (cable.to, (int) design.processors.size()) << row.name;
            wired.insert (cable.from);
            wired.insert (cable.to);
        }
        // A set counts 0 or 1, so 1 means that at least one cable touches the processor at either
        // end, not that exactly one does.
        for (int p = 0; p < (int) design.processors.size(); ++p)
            EXPECT_EQ (wired.count (p), 1u) << row.name << " processor " << p;
    }
}

TEST (FactoryPresets, TheTextsFollowTheirVersionsAndHoldTheRegistrysProcessors)
{
    const auto presets = PresetManager::getFactoryPresets();

    // Collects what is carried, for the check in the other direction: the loop proves that each
    // preset has a row, and the end of the test proves that each complete row has its preset.
    std::set<juce::String> names;
    for (const auto& preset : presets)
    {
        names.insert (preset.getName());
        const auto* row = findRow (preset.getName());
        // Fatal, because every check after it reads the row.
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
        // Resource names are identifiers, so the dots of a file name become underscores: "a.b" is
        // looked up as "a_b".
        const auto resourceName = FactoryPresetDesigns::getFileName (i).replaceCharacter ('.', '_');
        int size = 0;
        const auto* data = FactoryPresetTexts::getNamedResource (resourceName.toRawUTF8(), size);
        ASSERT_NE (data, nullptr) << resourceName;
        const auto text = juce::String::fromUTF8 (data, size);

        // An incomplete design is embedded as an empty text. It has to be skipped here, because
        // the writer throws when asked for a design with an unknown processor.
        if (! FactoryPresetWriter::findMissingProcessors (designs[(size_t) i], getProcessorRegistry()).isEmpty())
        {
            EXPECT_EQ (size, 0) << designs[(size_t) i].name;
            continue;
        }

        // Compares the whole text, so a change to a design or to the writer fails here until the
        // embedded texts are generated again.
        EXPECT_EQ (text, FactoryPresetWriter::writePresetText (designs[(size_t) i], getProcessorRegistry())) << "the build's texts are up to date";
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset "));
        EXPECT_FALSE (text.contains ("preset_file"));
        EXPECT_FALSE (text.contains ("forwarding_params_slot_index"));
        EXPECT_EQ (text.contains ("<extra_info/>"), designs[(size_t) i].hasExtraInfo()) << designs[(size_t) i].name;
    }
}

TEST (FactoryPresets, TheWriterRefusesSettingsThatNameNoParameterOrCannotSurviveTheMends)
{
    // A copy, so the shared designs stay as they are. The first design is "Default", which has no
    // processors, so the one added next is both the only one and the one back() replaces later.
    auto design = FactoryPresetDesigns::getDesigns()[0];
    design.processors.push_back ({ "Clean Gain", 0.5f, 0.5f, { { "no_such_parameter", 1.0f } } });
    design.cables.clear();
    EXPECT_THROW (FactoryPresetWriter::writePresetText (design, getProcessorRegistry()), std::runtime_error);

    // "Default" loads as 1.0.1, which can only mean the filter's three-way mode.
    design.processors.back() = { "SVF", 0.5f, 0.5f, { { "multi_mode", 1.0f } } };
    EXPECT_THROW (FactoryPresetWriter::writePresetText (design, getProcessorRegistry()), std::runtime_error);
    // Value 0 can be stored for that version where 1 cannot, which shows that the refusal depends
    // on the value and not on the parameter. The SVF cases of
    // StoredOldFormsLoadAsTheIntendedValues say the same of the processor alone.
    design.processors.back().settings = { { "multi_mode", 0.0f } };
    EXPECT_NO_THROW (FactoryPresetWriter::writePresetText (design, getProcessorRegistry()));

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
        // Has to hold before the iterator is dereferenced: a complete design without a preset
        // stops the test here.
        ASSERT_NE (preset, presets.end());
        // This compares the number of children alone, so a preset of two processors must have
        // four. The parameter values themselves are checked once loaded, in
        // LoadsItsProcessorsCablesAndIntendedValues.
        EXPECT_EQ (preset->getState()->getNumChildElements(), (int) design.processors.size() + 2) << "the processors, then input and output";
    }
}

//==============================================================================
TEST (FactoryPresets, TheSortRule)
{
    // Added out of order, so that the expected result cannot come from leaving the list alone.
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
    // Vendor comes first, then category, with the empty category ahead of the named ones, then
    // name. Capitals sort before small letters, so "Vendor" precedes "lower" and "Z" precedes "a".
    // Within the empty category the names run the other way, with "B" before "A".
    EXPECT_EQ (order, (std::vector<juce::String> { "Alpha/Zeta/y",
                                                   "Vendor//B", "Vendor//A",
                                                   "Vendor/Amps/x",
                                                   "Vendor/Cat/Z", "Vendor/Cat/a", "Vendor/Cat/b",
                                                   "lower//z" }));
}

TEST (FactoryPresets, NoDesignWaitsForAMissingProcessor)
{
    // A design whose processors are not all registered ships as an empty
    // text, which the manager skips: it is named here rather than faked.
    juce::StringArray waiting;
    // Gathers every incomplete design before the check, so that one failure lists them all
    // together with what each lacks.
    for (const auto& design : FactoryPresetDesigns::getDesigns())
        if (const auto missing = FactoryPresetWriter::findMissingProcessors (design, getProcessorRegistry()); ! missing.isEmpty())
            waiting.add (design.name + " (" + missing.joinIntoString (", ") + ")");
    EXPECT_TRUE (waiting.isEmpty()) << "presets without their processors: " << waiting.joinIntoString ("; ");
}

//==============================================================================
TEST_P (EachFactoryPreset, LoadsItsProcessorsCablesAndIntendedValues)
{
    const auto* design = findDesign (GetParam());
    const auto graph = factoryGraph (GetParam());
    ASSERT_NE (design, nullptr);
    ASSERT_NE (graph, nullptr);
    load (*graph);

    const auto& loaded = chain.getProcessors();
    // Processors must load in the design's order, as both the loop and the cable indices rely on
    // the position.
    ASSERT_EQ (loaded.size(), design->processors.size());
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        const auto& processorDesign = design->processors[i];
        auto& processor = *loaded[i];
        ASSERT_EQ (processor.getName(), processorDesign.name);

        // The design's value where it sets one, the default elsewhere: after
        // the version mends, whatever form the text stores.
        auto params = parametersOf (processor);
        std::map<juce::String, float> settings (processorDesign.settings.begin(), processorDesign.settings.end());
        // Walks all of the processor's parameters and not just the ones the design sets, so a
        // value that strays from its default is caught too. A setting whose id no parameter has
        // would go unseen here; the writer refuses that one.
        for (const auto& [id, param] : params)
        {
            const auto setting = settings.find (id);
            const auto intended = setting != settings.end() ? setting->second : param->convertFrom0to1 (param->getDefaultValue());
            EXPECT_TRUE (nearlyEqual (*param, plainValue (*param), intended))
                << processorDesign.name << " " << id << ": loads as " << plainValue (*param) << ", meant " << intended;
        }
    }

    // Comparing whole sets makes an extra cable fail just as a missing one does.
    std::set<juce::String> cables;
    for (const auto& cable : design->getCables())
        cables.insert (describeCable (cable));
    EXPECT_EQ (loadedCables(), cables);
}

TEST_P (EachFactoryPreset, PlaysFiniteAudibleSoundFromAGuitarLine)
{
    const auto graph = factoryGraph (GetParam());
    ASSERT_NE (graph, nullptr);
    load (*graph);

    // 72000 samples, so the level is measured over the last 36000, while the finite and peak
    // checks cover the output from its first sample.
    const auto output = play (1.5);
    auto peak = 0.0f;
    auto energy = 0.0, dryEnergy = 0.0;
    const auto tail = output.getNumSamples() / 2; // past start-up fades and delay lines filling
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const auto y = output.getSample (ch, n);
            ASSERT_TRUE (std::isfinite (y)) << "channel " << ch << " sample " << n;
            peak = std::max (peak, std::abs (y));
            if (n >= tail)
            {
                energy += (double) y * y;
                // guitarLine() depends on the sample index alone, so calling it again gives
                // exactly what play() fed in. It is summed once per channel, as the output is, so
                // the ratio compares like with like.
                dryEnergy += (double) guitarLine (n) * guitarLine (n);
            }
        }
    // The root of the energy ratio is an RMS gain: four times the energy gives a gain of 2, about
    // +6 dB. A silent output gives -200 and so fails the next check with a finite number.
    const auto levelDB = juce::Decibels::gainToDecibels ((float) std::sqrt (energy / dryEnergy), -200.0f);
    EXPECT_GT (levelDB, -40.0f) << "audible";
    EXPECT_LT (peak, 1.0f) << "nothing clips at the output";

    // A player's board is staged to about the loudness of the dry guitar.
    if (findDesign (GetParam())->category == "Players")
        EXPECT_NEAR (levelDB, 0.0f, 8.0f) << "level against the dry line";
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, EachFactoryPreset, ::testing::ValuesIn (designNames()),
                          [] (const auto& info)
                          {
                              // GoogleTest accepts only letters, digits and underscores in a test
                              // name, so "Big Muff (Russian)" becomes "Big_Muff__Russian_". Two
                              // presets must still differ after this, since test names have to be
                              // unique.
                              auto name = info.param;
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });

TEST_F (FactoryPresetGraph, TheBrindlePresetPlaysTheEmbeddedModelNotTheBuiltInOne)
{
    const auto graph = factoryGraph ("Modern Hi-Gain");
    ASSERT_NE (graph, nullptr);
    load (*graph);

    BrindleAmp* brindle = nullptr;
    for (const auto& p : chain.getProcessors())
        if (auto* b = dynamic_cast<BrindleAmp*> (p.get()))
            brindle = b;
    ASSERT_NE (brindle, nullptr);

    // A copy, so removing the name entry does not touch the amp's own model. That entry is not
    // part of the comparison with the embedded file.
    auto playing = brindle->getModelJson();
    playing.erase (BrindleAmp::modelNameKey);
    const auto embedded = parseResource ("MesaRecMini_ModernChannel_GainKnob_json");
    // A resource that is not found parses to null, and this stops the test with a clear cause
    // before the comparison.
    ASSERT_TRUE (embedded.is_object());
    EXPECT_EQ (playing, embedded);
    EXPECT_NE (playing, parseResource ("BluesJrAmp_VolKnob_json"));
    EXPECT_EQ (brindle->getModelInputKind(), BrindleAmp::ModelInputKind::Conditioned);
}

//==============================================================================
namespace
{
struct OldFormCase
{
    const char* processor;
    // The version the state is stored for and then loaded as, which decides the mends that apply.
    ferrox::Version loadVersion;
    const char* id;
    float intended;
    // Whether the processor can store the value for that version at all. A 5000 cutoff of "High
    // Cut" is refused for 1.0.1 but accepted for 1.0.2, so such pairs pin down the version at
    // which a mend stops.
    bool storable;
};
} // namespace

TEST (FactoryPresets, StoredOldFormsLoadAsTheIntendedValues)
{
    // Each processor's inverse of its version mends: what it stores for a
    // state of that version reads back, through its own fromXML, as meant;
    // a value a mend forces otherwise is refused.
    const OldFormCase cases[] {
        { "High Cut", { 1, 0, 1 }, "cutoff", 2500.0f, true },
        { "High Cut", { 1, 0, 1 }, "cutoff", 5000.0f, false },
        { "High Cut", { 1, 0, 2 }, "cutoff", 5000.0f, true },
        { "SVF", { 1, 0, 1 }, "multi_mode", 0.0f, true },
        { "SVF", { 1, 0, 1 }, "multi_mode", 1.0f, false },
        { "SVF", { 1, 0, 2 }, "multi_mode", 1.0f, true },
        { "Tremolo", { 1, 1, 7 }, "v1_wave", 1.0f, true },
        { "Tremolo", { 1, 1, 7 }, "v1_wave", 0.0f, false },
        { "Tremolo", { 1, 1, 8 }, "v1_wave", 0.0f, true },
        { "Phaser4", { 1, 2, 0 }, "mix", 1.0f, true },
        { "Phaser4", { 1, 2, 0 }, "mix", 0.5f, false },
        { "Phaser4", { 1, 2, 1 }, "mix", 0.5f, true },
        { "Brindle", { 1, 1, 3 }, "sample_rate_corr_filter", 0.0f, true },
        { "Brindle", { 1, 1, 3 }, "sample_rate_corr_filter", 1.0f, false },
        { "Brindle", { 1, 1, 4 }, "sample_rate_corr_filter", 1.0f, true },
        { "Amp IRs", { 1, 1, 3 }, "ir", 2.0f, true },
        { "Amp IRs", { 1, 1, 3 }, "ir", 4.0f, false },
    };

    // Each case makes two separate processors. What the reader shows can therefore come only from
    // the XML or its own defaults, not from values left over in the writer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.processor) + " " + c.loadVersion.toString() + " " + c.id + " = " + juce::String (c.intended));
        auto writer = getProcessorRegistry().at (c.processor).factory (nullptr);
        auto params = parametersOf (*writer);
        // Guards the assignment below, which would otherwise add an entry for a misspelt id.
        ASSERT_EQ (params.count (c.id), 1u);

        BaseProcessor::PlainValues intended;
        // Starts from the fresh processor's own values, so the state handed over is complete and
        // differs from the defaults in the tested parameter alone.
        for (const auto& [id, param] : params)
            intended[id] = plainValue (*param);
        intended[c.id] = c.intended;

        const auto stored = writer->storedFormForVersion (c.loadVersion, intended);
        // Fatal, and checked for both outcomes: a refusal where a form was expected fails, and so
        // does the reverse. Refused cases end here, as there is nothing to load.
        ASSERT_EQ (stored.has_value(), c.storable);
        if (! stored)
            continue;

        // The stored form may differ from the intended values, because loading will mend it. It is
        // put into the writer's parameters so that toXML() writes it as a state of that version
        // would hold it.
        for (const auto& [id, value] : *stored)
            params.at (id)->setValueNotifyingHost (params.at (id)->convertTo0to1 (value));
        const auto state = writer->toXML();

        auto reader = getProcessorRegistry().at (c.processor).factory (nullptr);
        reader->fromXML (state.get(), c.loadVersion, false);
        // Checks every parameter against the intended state, so a mend that also disturbs a
        // neighbouring value is noticed.
        for (const auto& [id, param] : parametersOf (*reader))
            EXPECT_TRUE (nearlyEqual (*param, plainValue (*param), intended.at (id))) << id << " loads as " << plainValue (*param);
    }
}
