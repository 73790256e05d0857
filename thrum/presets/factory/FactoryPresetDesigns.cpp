#include "FactoryPresetDesigns.h"

#include <thrum/core/Version.h>

namespace FactoryPresetDesigns
{
namespace
{
using Settings = std::vector<std::pair<juce::String, float>>;

/** A processor at a board position given in tenths of the board. */
ProcessorDesign at (const char* name, float x10, float y10, Settings settings = {})
{
    return { name, x10 / 10.0f, y10 / 10.0f, std::move (settings) };
}

/** Processors left to right across the middle of the board, wired in a row. */
std::vector<ProcessorDesign> row (std::vector<std::pair<const char*, Settings>> processors)
{
    std::vector<ProcessorDesign> result;
    const auto count = (float) processors.size();
    for (size_t i = 0; i < processors.size(); ++i)
    {
        const auto x = 0.15f + 0.7f * ((float) i + 0.5f) / count;
        result.push_back ({ processors[i].first, x, 0.35f, std::move (processors[i].second) });
    }
    return result;
}

/** A preset of the given version; the graph element carries the version from 1.0.9 on, or when asked. */
PresetDesign design (const char* name, const char* vendor, const char* category, const char* version,
                     std::vector<ProcessorDesign> processors, std::vector<CableDesign> cables = {}, bool graphVersionAt102 = false)
{
    PresetDesign d;
    d.name = name;
    d.vendor = vendor;
    d.category = category;
    d.version = version;
    d.graphCarriesVersion = graphVersionAt102 || ferrox::Version (juce::String (version)) >= ferrox::Version (1, 0, 9);
    d.processors = std::move (processors);
    d.cables = std::move (cables);
    return d;
}

constexpr bool carriesVersion = true;

// Presets below 1.0.2 stored High Cut's cutoff in radians per second, and
// loading divides it by 2 pi: these designs store 3 kHz in that form (the
// highest round value the old form can hold), which plays as 3 kHz.
const Settings oldFormHighCut { { "cutoff", 3000.0f * juce::MathConstants<float>::twoPi } };
constexpr int in = graphInput;
constexpr int out = graphOutput;

std::vector<PresetDesign> makeDesigns()
{
    std::vector<PresetDesign> d;

    // The graph every instance starts with: the input straight to the output.
    d.push_back (design ("Default", "FERX", "", "0.5.3", {}));

    // Amps
    d.push_back (design ("Zuro Vova", "FERX", "Amps", "1.0.2", row ({ { "Zuro Vova", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Vezuvoze Rude", "FERX", "Amps", "1.0.2", row ({ { "Vezuvoze Rude", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Dunmore", "FERX", "Amps", "1.0.2", row ({ { "Baxandall EQ", {} }, { "DM Amp", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Instant Metal", "FERX", "Amps", "0.5.3", row ({ { "Ridir Ozod", {} }, { "Amp IRs", {} } })));
    d.push_back (design ("Kiwi Bassman", "FERX", "Amps", "1.0.2", row ({ { "Devi Vezo Zivu", {} }, { "Zode Vuzi Duzur", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Modern Hi-Gain", "FERX", "Amps", "1.0.9",
                         row ({ { "Gate", {} }, { "Ridir Ozod", {} }, { "Bassman Tone", {} }, { "Brindle", {} }, { "Amp IRs", {} } })));
    d.push_back (design ("Trumble ODS", "FERX", "Amps", "1.0.2", row ({ { "Trumble Tone", {} }, { "Reruzor Ovada", {} }, { "Trumble Tone", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Zudirodav", "FERX", "Amps", "1.0.2", row ({ { "Zudirodav Trem.", {} }, { "Zudirodav Tone", {} }, { "Rirovuzur Izuvi", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Winnipeg", "FERX", "Amps", "1.0.9", row ({ { "Trainer Tone", {} }, { "Trainer Rev.", {} }, { "Amp IRs", {} } })));

    // Modulation
    d.push_back (design ("Chopped Flange", "FERX", "Modulation", "1.0.9",
                         { at ("Tremolo", 2.5f, 3.5f), at ("Flanger", 4.5f, 3.5f), at ("Shimmer Reverb", 6.5f, 3.5f) },
                         { { in, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 1, 1, 1 }, { 1, 0, 2, 0 }, { 2, 0, out, 0 } }));
    d.push_back (design ("Laser Cave", "FERX", "Modulation", "1.2.1", row ({ { "Laser Trem", {} }, { "Smooth Reverb", {} } })));
    d.push_back (design ("Mixed In Modulation", "FERX", "Modulation", "1.0.9",
                         { at ("Rotary", 2.0f, 3.5f), at ("Chorus", 4.0f, 2.0f), at ("Scanner Vibrato", 4.0f, 5.0f),
                           at ("Stereo Merger", 5.5f, 2.0f), at ("Mixer", 7.0f, 3.5f) },
                         { { in, 0, 0, 0 }, { in, 0, 1, 0 }, { in, 0, 2, 0 }, { 0, 1, 1, 1 }, { 0, 1, 2, 1 },
                           { 0, 0, 3, 0 }, { 1, 0, 3, 1 }, { 2, 0, 4, 0 }, { 3, 0, 4, 1 }, { 4, 0, out, 0 } }));
    d.push_back (design ("Muffler Phase", "FERX", "Modulation", "1.2.1", row ({ { "Muff Drive", {} }, { "Muff Tone", {} }, { "Dozu Zodiv", {} } })));
    d.push_back (design ("Seasick Phase", "FERX", "Modulation", "1.0.9",
                         { at ("Phaser4", 3.0f, 2.0f), at ("Phaser8", 3.0f, 5.0f), at ("Stereo Merger", 6.0f, 3.5f) },
                         { { in, 0, 0, 0 }, { in, 0, 1, 0 }, { 1, 2, 0, 1 }, { 0, 0, 2, 0 }, { 1, 0, 2, 1 }, { 2, 0, out, 0 } }));

    // Pedals
    d.push_back (design ("American Sound", "FERX", "Pedals", "1.0.2", row ({ { "Rarive Devar", {} }, { "Blonde Tone", {} } })));
    d.push_back (design ("Big Muff", "FERX", "Pedals", "0.5.3", row ({ { "Bass Cleaner", {} }, { "Muff Drive", {} }, { "Muff Tone", {} } })));
    d.push_back (design ("Big Muff (Ram's Head 56)", "FERX", "Pedals", "1.1.0", row ({ { "Muff Drive", {} }, { "Muff Tone", {} } })));
    d.push_back (design ("Big Muff (Russian)", "FERX", "Pedals", "1.1.0", row ({ { "Muff Drive", {} }, { "Muff Tone", {} } })));
    d.push_back (design ("Big Muff (Triangle)", "FERX", "Pedals", "1.1.0", row ({ { "Muff Drive", {} }, { "Muff Tone", {} } })));
    d.push_back (design ("Vavezud", "FERX", "Pedals", "0.5.3", row ({ { "Vavezud", {} }, { "Treble Booster", {} } })));
    d.push_back (design ("Expandora", "FERX", "Pedals", "1.2.2", row ({ { "Dedozid Ozore", {} }, { "High Cut", {} } })));

    // A warm, mid-forward overdrive with some bite left in the top.
    d.push_back (design ("Hot Cakes", "FERX", "Pedals", "1.1.7",
                         row ({ { "Flapjack", { { "drive", 0.6f }, { "presence", 0.55f }, { "lowcut", 120.0f }, { "level", 0.5f }, { "mode", 1.0f } } } })));

    d.push_back (design ("Hot Fuzz", "FERX", "Pedals", "1.1.7", row ({ { "Fuzz Machine", {} }, { "Baxandall EQ", {} } })));
    d.push_back (design ("King Of Tone", "FERX", "Pedals", "0.5.3", row ({ { "Tone King", { { "drive", 0.45f } } }, { "SVF", {} } })));

    // Classic op-amp distortion, a little past noon.
    d.push_back (design ("MXR Distortion", "FERX", "Pedals", "0.5.3", row ({ { "Distortion Plus", { { "dist", 0.65f }, { "level", 0.45f } } } })));

    d.push_back (design ("OctaVerb", "FERX", "Pedals", "1.2.2",
                         { at ("Poly Octave", 2.5f, 2.0f), at ("Phaser4", 4.0f, 2.0f), at ("Smooth Reverb", 5.5f, 2.0f), at ("Mixer", 7.0f, 4.0f) },
                         { { in, 0, 0, 0 }, { in, 0, 3, 0 }, { 0, 0, 1, 0 }, { 1, 0, 2, 0 }, { 2, 0, 3, 1 }, { 3, 0, out, 0 } }));
    d.push_back (design ("RAT", "FERX", "Pedals", "1.1.7", row ({ { "Mouse Drive", { { "distortion", 0.6f }, { "volume", 0.55f } } }, { "High Cut", {} } })));

    // A mid-hump overdrive with its tone stage, trimmed to unity by the gain stage.
    d.push_back (design ("Tube Screamer", "FERX", "Pedals", "0.5.3",
                         row ({ { "Tube Screamer", { { "gain", 0.55f } } }, { "TS-Tone", { { "tone", 0.6f } } }, { "Clean Gain", { { "gain", -3.0f } } } })));

    d.push_back (design ("Wah Pedal", "FERX", "Pedals", "1.1.7",
                         { at ("MIDI Modulator", 2.5f, 6.0f), at ("Crying Child", 5.0f, 3.5f) },
                         { { in, 0, 1, 0 }, { 0, 0, 1, 1 }, { 1, 0, out, 0 } }));
    d.push_back (design ("ZenDrive", "FERX", "Pedals", "0.5.3", row ({ { "Yen Drive", { { "gain", 0.5f }, { "voice", 0.6f } } }, { "High Cut", oldFormHighCut } })));

    // Players
    d.push_back (design ("Player 01", "FERX", "Players", "1.0.2", row ({ { "Hollis", {} }, { "Treble Booster", {} }, { "Amp IRs", {} } }), {}, carriesVersion));
    d.push_back (design ("Player 02", "FERX", "Players", "1.0.2", row ({ { "Muff Drive", {} }, { "Muff Tone", {} }, { "Treble Booster", {} }, { "Baxandall EQ", {} }, { "Amp IRs", {} } })));
    d.push_back (design ("Player 03", "FERX", "Players", "1.0.9",
                         row ({ { "Compressor", {} }, { "Chorus", {} }, { "Graphic EQ", {} }, { "Vavezud", {} }, { "Distortion Plus", {} }, { "Amp IRs", {} }, { "Delay", {} }, { "Smooth Reverb", {} } })));
    d.push_back (design ("Player 04", "FERX", "Players", "1.0.9",
                         row ({ { "Compressor", {} }, { "Range Booster", {} }, { "Distortion Plus", {} }, { "High Cut", {} }, { "Chorus", {} }, { "Delay", {} } })));
    d.push_back (design ("Player 05", "FERX", "Players", "1.0.9", row ({ { "Range Booster", {} }, { "Dediri D", {} }, { "Amp IRs", {} }, { "Rotary", {} }, { "Spring Reverb", {} } })));
    d.push_back (design ("Player 06", "FERX", "Players", "1.0.9", row ({ { "Vavezud", {} }, { "Ridir Ozod", {} }, { "Blonde Tone", {} }, { "Amp IRs", {} } })));
    d.push_back (design ("Player 07", "FERX", "Players", "0.5.3",
                         row ({ { "Range Booster", {} }, { "Muff Drive", {} }, { "Muff Tone", {} }, { "Tube Screamer", {} }, { "TS-Tone", {} }, { "Delay", {} } })));
    d.push_back (design ("Player 08", "FERX", "Players", "0.5.3",
                         row ({ { "Tube Screamer", {} }, { "TS-Tone", {} }, { "Distortion Plus", {} }, { "Muff Tone", {} }, { "SVF", {} }, { "Envelope Filter", {} } })));
    d.push_back (design ("Player 09", "FERX", "Players", "0.5.3",
                         row ({ { "Compressor", {} }, { "Tremolo", {} }, { "Vavezud", {} }, { "Bassman Tone", {} }, { "Envelope Filter", {} }, { "Spring Reverb", {} } })));
    d.push_back (design ("Player 10", "FERX", "Players", "0.5.3",
                         row ({ { "Range Booster", {} }, { "Compressor", {} }, { "Tube Screamer", {} }, { "TS-Tone", {} }, { "Tremolo", {} }, { "Delay", {} }, { "Spring Reverb", {} } })));
    d.push_back (design ("Player 11", "FERX", "Players", "0.5.3", row ({ { "Yen Drive", {} }, { "Baxandall EQ", {} }, { "Tremolo", {} }, { "Delay", {} }, { "Spring Reverb", {} } })));
    d.push_back (design ("Player 12", "FERX", "Players", "0.5.3", row ({ { "Distortion Plus", {} }, { "Muff Drive", {} }, { "Muff Tone", {} }, { "Chorus", {} } })));
    d.push_back (design ("Player 13", "FERX", "Players", "0.5.3", row ({ { "Bass Cleaner", {} }, { "Tube Screamer", {} }, { "High Cut", oldFormHighCut }, { "Amp IRs", {} } })));
    d.push_back (design ("Player 14", "FERX", "Players", "1.0.9", row ({ { "Yen Drive", {} }, { "TS-Tone", {} }, { "Chorus", {} }, { "Dediri D", {} }, { "Amp IRs", {} } })));
    d.push_back (design ("Player 15", "FERX", "Players", "0.5.3",
                         row ({ { "Vavezud", {} }, { "Bass Cleaner", {} }, { "Tube Screamer", {} }, { "TS-Tone", {} }, { "Baxandall EQ", {} } })));
    d.push_back (design ("Player 16", "FERX", "Players", "1.0.2",
                         row ({ { "Baxandall EQ", {} }, { "Muff Drive", {} }, { "Muff Tone", {} }, { "Dirty Tube", {} }, { "Amp IRs", {} } }), {}, carriesVersion));

    // Guest presets
    d.push_back (design ("Gainful Clipper", "Guest", "Pedals", "1.1.0", row ({ { "Muff Clipper", {} }, { "Muff Clipper", {} }, { "Muff Tone", {} } })));
    d.push_back (design ("Violet Mist", "Guest", "Pedals", "1.1.0", row ({ { "Muff Clipper", {} }, { "Muff Clipper", {} }, { "Muff Tone", {} } })));

    return d;
}
} // namespace

std::vector<CableDesign> PresetDesign::getCables() const
{
    if (! cables.empty())
        return cables;

    std::vector<CableDesign> chain;
    auto previous = graphInput;
    for (int i = 0; i < (int) processors.size(); ++i)
    {
        chain.push_back ({ previous, 0, i, 0 });
        previous = i;
    }
    chain.push_back ({ previous, 0, graphOutput, 0 });
    return chain;
}

bool PresetDesign::hasExtraInfo() const
{
    return ferrox::Version (version) >= ferrox::Version (1, 0, 2);
}

const std::vector<PresetDesign>& getDesigns()
{
    static const auto designs = makeDesigns();
    return designs;
}

juce::String getFileName (int designIndex)
{
    if (designIndex == 0)
        return "Default.ferxpreset";
    return "FactoryPreset" + juce::String (designIndex).paddedLeft ('0', 2) + ".ferxpreset";
}
} // namespace FactoryPresetDesigns
