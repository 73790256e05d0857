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

constexpr int in = graphInput;
constexpr int out = graphOutput;

std::vector<PresetDesign> makeDesigns()
{
    std::vector<PresetDesign> d;

    // The graph every instance starts with: the input straight to the output.
    d.push_back (design ("Default", "FERX", "", "0.5.3", {}));

    // Amps
    // A heavy, growling bass rig into a bass cabinet.
    d.push_back (design ("Zuro Vova", "FERX", "Amps", "1.0.2",
                         row ({ { "Zuro Vova", { { "gain", 0.6f } } }, { "Amp IRs", { { "ir", 3.0f }, { "gain", -10.0f } } } }), {}, carriesVersion));

    // A round, warm bass amp just breaking up, into a bass cabinet.
    d.push_back (design ("Vezuvoze Rude", "FERX", "Amps", "1.0.2",
                         row ({ { "Vezuvoze Rude", { { "gain", 0.4f } } }, { "Amp IRs", { { "ir", 3.0f }, { "gain", -5.0f } } } }), {}, carriesVersion));

    // A British crunch amp with its presence on, voiced bright by the EQ in front.
    d.push_back (design ("Dunmore", "FERX", "Amps", "1.0.2",
                         row ({ { "Baxandall EQ", { { "bass", 0.45f }, { "treble", 0.6f } } },
                                { "DM Amp", { { "drive", 0.6f }, { "prescence", 1.0f } } },
                                { "Amp IRs", { { "ir", 1.0f } } } }),
                         {}, carriesVersion));

    // Saturated metal rhythm: the distortion chain near the top of its gain, into a tight closed-back cabinet.
    d.push_back (design ("Instant Metal", "FERX", "Amps", "0.5.3",
                         row ({ { "Ridir Ozod", { { "gain", 0.0f } } }, { "Amp IRs", { { "ir", 2.0f } } } })));

    // A growling valve bass amp: two drive stages, the bass tone stack in front, a bass cabinet behind.
    d.push_back (design ("Kiwi Bassman", "FERX", "Amps", "1.0.2",
                         row ({ { "Devi Vezo Zivu", { { "bass", 0.5f }, { "treble", 0.35f } } },
                                { "Zode Vuzi Duzur", { { "drive", 0.45f }, { "stages", 1.0f } } },
                                { "Amp IRs", { { "ir", 3.0f } } } }),
                         {}, carriesVersion));

    // Gated modern high gain: a distortion in front of the amplifier model, scooped, into a closed-back cabinet.
    // 1.0.9 knew no correction filter, so the amplifier plays without it.
    d.push_back (design ("Modern Hi-Gain", "FERX", "Amps", "1.0.9",
                         row ({ { "Gate", { { "thresh", -50.0f }, { "attack", 1.0f }, { "hold", 50.0f }, { "release", 100.0f } } },
                                { "Ridir Ozod", { { "gain", 6.0f } } },
                                { "Bassman Tone", { { "bass", 0.6f }, { "mid", 0.3f }, { "treble", 0.6f } } },
                                { "Brindle", { { "condition", 0.7f }, { "sample_rate_corr_filter", 0.0f } } },
                                { "Amp IRs", { { "ir", 2.0f }, { "gain", -6.0f } } } })));
    d.back().processors[3].embeddedResources = { { "custom_model", "MesaRecMini_ModernChannel_GainKnob_json" } };

    // A smooth, singing overdrive amp: its tone stacks before and after two drive stages.
    d.push_back (design ("Trumble ODS", "FERX", "Amps", "1.0.2",
                         row ({ { "Trumble Tone", { { "bass", 0.45f }, { "mid", 0.6f }, { "treble", 0.55f } } },
                                { "Reruzor Ovada", { { "drive", 0.55f }, { "level", 0.5f }, { "stages", 1.0f } } },
                                { "Trumble Tone", { { "bass", 0.5f }, { "mid", 0.5f }, { "treble", 0.6f }, { "mode", 1.0f } } },
                                { "Amp IRs", { { "ir", 1.0f }, { "gain", 6.0f } } } }),
                         {}, carriesVersion));

    // A chimey vintage combo with its built-in tremolo gently on and the bright switch in. The lead drive's
    // stages answer a pick's attack with a bright burst some 20 dB above the notes they sustain, so the
    // cabinet's gain leaves it room.
    d.push_back (design ("Zudirodav", "FERX", "Amps", "1.0.2",
                         row ({ { "Zudirodav Trem.", { { "rate", 0.4f }, { "depth", 0.35f } } },
                                { "Zudirodav Tone", { { "brilliant", 1.0f }, { "tone", 0.5f } } },
                                { "Rirovuzur Izuvi", { { "drive", 0.4f }, { "n_stages", 1.0f } } },
                                { "Amp IRs", { { "ir", 0.0f }, { "gain", -16.0f } } } }),
                         {}, carriesVersion));

    // A small practice amp on the edge of breakup, a little bright.
    d.push_back (design ("Winnipeg", "FERX", "Amps", "1.0.9",
                         row ({ { "Trainer Tone", { { "bass", 0.5f }, { "middle", 0.55f }, { "treble", 0.6f } } },
                                { "Trainer Rev.", { { "drive", 0.45f } } },
                                { "Amp IRs", { { "ir", 0.0f }, { "gain", 3.0f } } } })));

    // Modulation
    // A square-wave chop that also sweeps the flanger, into a sparkling octave-up shimmer.
    // 1.0.9 had only the first tremolo wave.
    d.push_back (design ("Chopped Flange", "FERX", "Modulation", "1.0.9",
                         { at ("Tremolo", 2.5f, 3.5f, { { "rate", 6.0f }, { "wave", 1.0f }, { "depth", 0.9f }, { "v1_wave", 1.0f } }),
                           at ("Flanger", 4.5f, 3.5f, { { "delayAmount", 3.0f }, { "delayOffset", 1.5f }, { "feedback", 0.5f }, { "mix", 0.5f } }),
                           at ("Shimmer Reverb", 6.5f, 3.5f, { { "shift", 12.0f }, { "size", 0.6f }, { "feedback", 0.5f }, { "mix", 0.25f } }) },
                         { { in, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 1, 1, 1 }, { 1, 0, 2, 0 }, { 2, 0, out, 0 } }));

    // A slow stereo frequency-shift warble in a long, dark cave.
    d.push_back (design ("Laser Cave", "FERX", "Modulation", "1.2.1",
                         row ({ { "Laser Trem", { { "shift", 4.0f }, { "feedback", 0.3f }, { "mix", 0.5f }, { "mode", 1.0f } } },
                                { "Smooth Reverb", { { "decay", 3500.0f }, { "relax", 0.6f }, { "low_cut", 150.0f }, { "high_cut", 5000.0f }, { "mix", 0.45f } } } })));

    // A rotary speaker leading a chorus and a vibrato scanner, blended half and half.
    d.push_back (design ("Mixed In Modulation", "FERX", "Modulation", "1.0.9",
                         { at ("Rotary", 2.0f, 3.5f, { { "rate", 1.2f }, { "depth", 0.6f } }),
                           at ("Chorus", 4.0f, 2.0f, { { "rate", 0.35f }, { "depth", 0.5f }, { "mix", 0.5f } }),
                           at ("Scanner Vibrato", 4.0f, 5.0f, { { "rate", 6.5f }, { "depth", 0.6f }, { "mix", 0.5f }, { "mode", 5.0f } }),
                           at ("Stereo Merger", 5.5f, 2.0f), at ("Mixer", 7.0f, 3.5f, { { "gain0", -6.0f }, { "gain1", -6.0f } }) },
                         { { in, 0, 0, 0 }, { in, 0, 1, 0 }, { in, 0, 2, 0 }, { 0, 1, 1, 1 }, { 0, 1, 2, 1 },
                           { 0, 0, 3, 0 }, { 1, 0, 3, 1 }, { 2, 0, 4, 0 }, { 3, 0, 4, 1 }, { 4, 0, out, 0 } }));

    // A thick fuzz swept by a slow four-stage opto phaser.
    d.push_back (design ("Muffler Phase", "FERX", "Modulation", "1.2.1",
                         row ({ { "Muff Drive", { { "sustain", 0.6f }, { "level", 0.45f } } },
                                { "Muff Tone", { { "tone", 0.55f } } },
                                { "Dozu Zodiv", { { "rate", 0.6f }, { "feedback", 0.55f }, { "stages", 1.0f } } } })));

    // Two slow, deep phasers, one per side, the eight-stage one also sweeping the four-stage one.
    // 1.0.9's four-stage phaser ran fully wet.
    d.push_back (design ("Seasick Phase", "FERX", "Modulation", "1.0.9",
                         { at ("Phaser4", 3.0f, 2.0f, { { "rate", 0.3f }, { "feedback", 0.7f }, { "mix", 1.0f } }),
                           at ("Phaser8", 3.0f, 5.0f, { { "rate", 0.2f }, { "depth", 0.9f }, { "feedback", 0.6f }, { "modulation", 0.8f } }),
                           at ("Stereo Merger", 6.0f, 3.5f) },
                         { { in, 0, 0, 0 }, { in, 0, 1, 0 }, { 1, 2, 0, 1 }, { 0, 0, 2, 0 }, { 1, 0, 2, 1 }, { 2, 0, out, 0 } }));

    // Pedals
    // A clean-to-crunch amp-in-a-box with a scooped, sparkly tone.
    d.push_back (design ("American Sound", "FERX", "Pedals", "1.0.2",
                         row ({ { "Rarive Devar", { { "drive", 0.45f }, { "char", 0.2f } } },
                                { "Blonde Tone", { { "bass", 0.2f }, { "mid", -0.25f }, { "treble", 0.3f } } } })));

    // The classic sustaining fuzz, its lows kept tight by the cleaner in front.
    d.push_back (design ("Big Muff", "FERX", "Pedals", "0.5.3",
                         row ({ { "Bass Cleaner", { { "clean", 0.3f } } },
                                { "Muff Drive", { { "sustain", 0.7f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.5f }, { "type", 2.0f } } } })));

    // The early ram's head circuit: a smoother, less scooped fuzz.
    d.push_back (design ("Big Muff (Ram's Head 56)", "FERX", "Pedals", "1.1.0",
                         row ({ { "Muff Drive", { { "sustain", 0.65f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.55f }, { "type", 1.0f } } } })));

    // The Russian circuit: a dark, heavy, wall-of-fuzz.
    d.push_back (design ("Big Muff (Russian)", "FERX", "Pedals", "1.1.0",
                         row ({ { "Muff Drive", { { "sustain", 0.75f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.45f }, { "type", 3.0f } } } })));

    // The first triangle-knob circuit: a bright, open fuzz with a deep mid scoop.
    d.push_back (design ("Big Muff (Triangle)", "FERX", "Pedals", "1.1.0",
                         row ({ { "Muff Drive", { { "sustain", 0.6f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.6f }, { "type", 0.0f } } } })));

    // A transparent overdrive with a little treble lift after it.
    d.push_back (design ("Vavezud", "FERX", "Pedals", "0.5.3",
                         row ({ { "Vavezud", { { "gain", 0.55f }, { "level", 0.5f } } }, { "Treble Booster", { { "boost", 0.35f } } } })));

    // A dynamic, touch-sensitive compressed drive, its top softened.
    d.push_back (design ("Expandora", "FERX", "Pedals", "1.2.2",
                         row ({ { "Dedozid Ozore", { { "drive", 0.6f }, { "low_cut", 100.0f } } }, { "High Cut", { { "cutoff", 6000.0f } } } })));

    // A warm, mid-forward overdrive with some bite left in the top.
    d.push_back (design ("Hot Cakes", "FERX", "Pedals", "1.1.7",
                         row ({ { "Flapjack", { { "drive", 0.6f }, { "presence", 0.55f }, { "lowcut", 120.0f }, { "level", 0.5f }, { "mode", 1.0f } } } })));

    // A gated, spitting fuzz, its bass kept up and its fizz taken down.
    d.push_back (design ("Hot Fuzz", "FERX", "Pedals", "1.1.7",
                         row ({ { "Fuzz Machine", { { "fuzz", 0.75f }, { "model", 1.0f }, { "vol", 0.3f } } },
                                { "Baxandall EQ", { { "bass", 0.55f }, { "treble", 0.4f } } } })));

    // A low-gain, amp-like overdrive; before 1.0.2 the filter had only its three modes.
    d.push_back (design ("King Of Tone", "FERX", "Pedals", "0.5.3", row ({ { "Tone King", { { "drive", 0.45f } } }, { "SVF", { { "multi_mode", 0.0f } } } })));

    // Classic op-amp distortion, a little past noon.
    d.push_back (design ("MXR Distortion", "FERX", "Pedals", "0.5.3", row ({ { "Distortion Plus", { { "dist", 0.65f }, { "level", 0.45f } } } })));

    // An octave up with a hint of two, phased and washed in a long reverb, blended under the dry guitar.
    d.push_back (design ("OctaVerb", "FERX", "Pedals", "1.2.2",
                         { at ("Poly Octave", 2.5f, 2.0f, { { "dry", 0.0f }, { "up_octave", 0.6f }, { "up2_octave", 0.2f } }),
                           at ("Phaser4", 4.0f, 2.0f, { { "rate", 0.4f }, { "depth", 0.8f }, { "feedback", 0.5f } }),
                           at ("Smooth Reverb", 5.5f, 2.0f, { { "decay", 4000.0f }, { "high_cut", 7000.0f }, { "mix", 1.0f } }),
                           at ("Mixer", 7.0f, 4.0f, { { "gain0", -3.0f }, { "gain1", -3.0f } }) },
                         { { in, 0, 0, 0 }, { in, 0, 3, 0 }, { 0, 0, 1, 0 }, { 1, 0, 2, 0 }, { 2, 0, 3, 1 }, { 3, 0, out, 0 } }));
    d.push_back (design ("RAT", "FERX", "Pedals", "1.1.7", row ({ { "Mouse Drive", { { "distortion", 0.6f }, { "volume", 0.55f } } }, { "High Cut", {} } })));

    // A mid-hump overdrive with its tone stage, trimmed to unity by the gain stage.
    d.push_back (design ("Tube Screamer", "FERX", "Pedals", "0.5.3",
                         row ({ { "Tube Screamer", { { "gain", 0.55f } } }, { "TS-Tone", { { "tone", 0.6f } } }, { "Clean Gain", { { "gain", -3.0f } } } })));

    // A vocal wah worked by a MIDI pedal, heel down dark, toe down bright.
    d.push_back (design ("Wah Pedal", "FERX", "Pedals", "1.1.7",
                         { at ("MIDI Modulator", 2.5f, 6.0f, { { "bipolar", 0.0f } }), at ("Crying Child", 5.0f, 3.5f, { { "depth", 0.8f } }) },
                         { { in, 0, 1, 0 }, { 0, 0, 1, 1 }, { 1, 0, out, 0 } }));

    // A smooth, amp-like overdrive with its top rolled off at 3 kHz.
    d.push_back (design ("ZenDrive", "FERX", "Pedals", "0.5.3",
                         row ({ { "Yen Drive", { { "gain", 0.5f }, { "voice", 0.6f } } }, { "High Cut", { { "cutoff", 3000.0f } } } })));

    // Players
    // A cranked two-stage pre-amp pushed by a treble booster: a vintage British lead.
    d.push_back (design ("Player 01", "FERX", "Players", "1.0.2",
                         row ({ { "Hollis", { { "drive", 0.45f } } }, { "Treble Booster", { { "boost", 0.3f } } }, { "Amp IRs", { { "ir", 1.0f } } } }),
                         {}, carriesVersion));

    // A fuzz lead brightened and shaped by the EQ, into a British cabinet.
    d.push_back (design ("Player 02", "FERX", "Players", "1.0.2",
                         row ({ { "Muff Drive", { { "sustain", 0.6f }, { "level", 0.45f } } },
                                { "Muff Tone", { { "tone", 0.45f } } },
                                { "Treble Booster", { { "boost", 0.2f } } },
                                { "Baxandall EQ", { { "bass", 0.5f }, { "treble", 0.55f } } },
                                { "Amp IRs", { { "ir", 1.0f } } } })));

    // A compressed, chorused crunch with an echo and a little room: an eighties lead.
    d.push_back (design ("Player 03", "FERX", "Players", "1.0.9",
                         row ({ { "Compressor", { { "thresh", -18.0f }, { "ratio", 3.0f }, { "release", 150.0f }, { "makeup", 3.0f } } },
                                { "Chorus", { { "rate", 0.3f }, { "depth", 0.35f }, { "mix", 0.35f } } },
                                { "Graphic EQ", { { "gain_0", -2.0f }, { "gain_3", 2.0f }, { "gain_4", 1.0f } } },
                                { "Vavezud", { { "gain", 0.35f }, { "level", 0.5f } } },
                                { "Distortion Plus", { { "dist", 0.45f }, { "level", 0.45f } } },
                                { "Amp IRs", { { "ir", 1.0f }, { "gain", 6.0f } } },
                                { "Delay", { { "time_ms", 380.0f }, { "freq", 5000.0f }, { "feedback", 0.3f }, { "mix", 0.25f } } },
                                { "Smooth Reverb", { { "decay", 1800.0f }, { "mix", 0.25f } } } })));

    // A boosted, compressed distortion with its fizz cut, chorus and echo behind: a direct-to-desk lead.
    d.push_back (design ("Player 04", "FERX", "Players", "1.0.9",
                         row ({ { "Compressor", { { "thresh", -15.0f }, { "ratio", 2.5f } } },
                                { "Range Booster", { { "boost", 6.0f } } },
                                { "Distortion Plus", { { "dist", 0.55f }, { "level", 0.4f } } },
                                { "High Cut", { { "cutoff", 6000.0f } } },
                                { "Chorus", { { "rate", 0.25f }, { "depth", 0.4f }, { "mix", 0.3f } } },
                                { "Delay", { { "time_ms", 320.0f }, { "freq", 6000.0f }, { "feedback", 0.35f }, { "mix", 0.3f } } } })));

    // A boosted small tube amp through a slow rotary speaker and a spring: vintage blues.
    d.push_back (design ("Player 05", "FERX", "Players", "1.0.9",
                         row ({ { "Range Booster", { { "range", 1500.0f }, { "boost", 3.0f } } },
                                { "Dediri D", { { "dedirid_drive", 0.55f }, { "dedirid_nstages", 1.0f } } },
                                { "Amp IRs", { { "ir", 0.0f }, { "gain", -3.0f } } },
                                { "Rotary", { { "rate", 0.8f }, { "depth", 0.4f } } },
                                { "Spring Reverb", { { "decay", 0.45f }, { "mix", 0.3f } } } })));

    // An overdrive tightening a high-gain chain, scooped: modern rhythm.
    d.push_back (design ("Player 06", "FERX", "Players", "1.0.9",
                         row ({ { "Vavezud", { { "gain", 0.3f }, { "level", 1.0f }, { "mode", 1.0f } } },
                                { "Ridir Ozod", { { "gain", 6.0f } } },
                                { "Blonde Tone", { { "bass", 0.2f }, { "mid", -0.3f }, { "treble", 0.2f } } },
                                { "Amp IRs", { { "ir", 2.0f }, { "gain", 18.0f } } } })));

    // A boosted fuzz stacked into a low-gain overdrive, with a slapback-long echo: a stacked lead.
    d.push_back (design ("Player 07", "FERX", "Players", "0.5.3",
                         row ({ { "Range Booster", { { "boost", 3.0f } } },
                                { "Muff Drive", { { "sustain", 0.55f }, { "level", 0.45f } } },
                                { "Muff Tone", { { "tone", 0.5f } } },
                                { "Tube Screamer", { { "gain", 0.3f } } },
                                { "TS-Tone", { { "tone", 0.5f } } },
                                { "Delay", { { "time_ms", 420.0f }, { "freq", 5000.0f }, { "feedback", 0.3f }, { "mix", 0.25f } } } })));

    // Two drives into a flat-mid tone stack, a low-pass and an envelope filter: a funky, quacking distortion.
    d.push_back (design ("Player 08", "FERX", "Players", "0.5.3",
                         row ({ { "Tube Screamer", { { "gain", 0.4f } } },
                                { "TS-Tone", { { "tone", 0.55f } } },
                                { "Distortion Plus", { { "dist", 0.45f }, { "level", 0.7f } } },
                                { "Muff Tone", { { "tone", 0.5f }, { "type", 8.0f } } },
                                { "SVF", { { "freq", 3500.0f }, { "q_value", 0.9f }, { "multi_mode", 0.0f } } },
                                { "Envelope Filter", { { "res", 0.6f }, { "freq", 400.0f }, { "speed", 0.6f }, { "sense", 0.6f } } } })));

    // A compressed, pulsing tremolo into a light overdrive and an envelope filter, with spring: surf-funk.
    d.push_back (design ("Player 09", "FERX", "Players", "0.5.3",
                         row ({ { "Compressor", { { "thresh", -18.0f }, { "ratio", 3.0f }, { "makeup", 9.0f } } },
                                { "Tremolo", { { "rate", 8.0f }, { "wave", 0.3f }, { "depth", 0.5f }, { "v1_wave", 1.0f } } },
                                { "Vavezud", { { "gain", 0.35f }, { "level", 0.8f } } },
                                { "Bassman Tone", { { "bass", 0.6f }, { "mid", 0.3f }, { "treble", 0.5f } } },
                                { "Envelope Filter", { { "res", 0.5f }, { "freq", 500.0f }, { "sense", 0.6f } } },
                                { "Spring Reverb", { { "mix", 0.3f } } } })));

    // A boosted, compressed overdrive with a gentle sine tremolo, echo and spring: country-blues.
    d.push_back (design ("Player 10", "FERX", "Players", "0.5.3",
                         row ({ { "Range Booster", { { "boost", 3.0f } } },
                                { "Compressor", { { "thresh", -15.0f }, { "ratio", 3.0f } } },
                                { "Tube Screamer", { { "gain", 0.6f }, { "num_diodes", 2.0f } } },
                                { "TS-Tone", { { "tone", 0.55f } } },
                                { "Tremolo", { { "rate", 6.0f }, { "wave", 0.0f }, { "depth", 0.3f }, { "v1_wave", 1.0f } } },
                                { "Delay", { { "time_ms", 350.0f }, { "freq", 5000.0f }, { "feedback", 0.3f }, { "mix", 0.25f } } },
                                { "Spring Reverb", { { "mix", 0.3f } } } })));

    // A smooth overdrive with a quick, shallow tremolo, a short echo and a spring: a roots rhythm sound.
    d.push_back (design ("Player 11", "FERX", "Players", "0.5.3",
                         row ({ { "Yen Drive", { { "gain", 0.45f }, { "voice", 0.55f } } },
                                { "Baxandall EQ", { { "bass", 0.5f }, { "treble", 0.55f } } },
                                { "Tremolo", { { "rate", 10.0f }, { "wave", 0.2f }, { "depth", 0.35f }, { "v1_wave", 1.0f } } },
                                { "Delay", { { "time_ms", 300.0f }, { "freq", 5000.0f }, { "feedback", 0.25f }, { "mix", 0.2f } } },
                                { "Spring Reverb", { { "mix", 0.25f } } } })));

    // A distortion pushing a fuzz, chorused: a thick grunge lead.
    d.push_back (design ("Player 12", "FERX", "Players", "0.5.3",
                         row ({ { "Distortion Plus", { { "dist", 0.35f }, { "level", 0.5f } } },
                                { "Muff Drive", { { "sustain", 0.55f }, { "level", 0.3f } } },
                                { "Muff Tone", { { "tone", 0.5f } } },
                                { "Chorus", { { "rate", 0.3f }, { "depth", 0.4f }, { "mix", 0.3f } } } })));

    // A tight overdrive with its top rolled off at 3 kHz, into a British cabinet.
    d.push_back (design ("Player 13", "FERX", "Players", "0.5.3",
                         row ({ { "Bass Cleaner", { { "clean", 0.4f } } },
                                { "Tube Screamer", { { "gain", 0.55f } } },
                                { "High Cut", { { "cutoff", 3000.0f } } },
                                { "Amp IRs", { { "ir", 1.0f }, { "gain", 10.0f } } } })));

    // A smooth overdrive and chorus into a small tube stage: a warm, shimmering lead.
    d.push_back (design ("Player 14", "FERX", "Players", "1.0.9",
                         row ({ { "Yen Drive", { { "gain", 0.4f }, { "voice", 0.5f } } },
                                { "TS-Tone", { { "tone", 0.55f } } },
                                { "Chorus", { { "rate", 0.3f }, { "depth", 0.4f }, { "mix", 0.3f } } },
                                { "Dediri D", { { "dedirid_drive", 0.45f } } },
                                { "Amp IRs", { { "ir", 0.0f }, { "gain", -6.0f } } } })));

    // Two stacked overdrives with the lows cleaned between them: a tight, pedal-platform crunch.
    d.push_back (design ("Player 15", "FERX", "Players", "0.5.3",
                         row ({ { "Vavezud", { { "gain", 0.4f }, { "level", 0.5f } } },
                                { "Bass Cleaner", { { "clean", 0.4f } } },
                                { "Tube Screamer", { { "gain", 0.5f }, { "num_diodes", 2.5f } } },
                                { "TS-Tone", { { "tone", 0.5f } } },
                                { "Baxandall EQ", { { "bass", 0.6f }, { "treble", 0.6f } } } })));

    // A bass-heavy fuzz into a dirty tube stage and a British cabinet: a stoner-rock rhythm.
    d.push_back (design ("Player 16", "FERX", "Players", "1.0.2",
                         row ({ { "Baxandall EQ", { { "bass", 0.6f }, { "treble", 0.45f } } },
                                { "Muff Drive", { { "sustain", 0.5f }, { "level", 0.45f } } },
                                { "Muff Tone", { { "tone", 0.45f } } },
                                { "Dirty Tube", { { "drive", 0.5f } } },
                                { "Amp IRs", { { "ir", 1.0f }, { "gain", 4.0f } } } }),
                         {}, carriesVersion));

    // Guest presets
    // Two clippers in a row, the second one asymmetric: a gainy, gritty fuzz.
    d.push_back (design ("Gainful Clipper", "Guest", "Pedals", "1.1.0",
                         row ({ { "Muff Clipper", { { "sustain", 0.7f }, { "level", 0.5f } } },
                                { "Muff Clipper", { { "sustain", 0.5f }, { "clip2", 0.3f }, { "clip1", -0.3f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.5f } } } })));

    // Two smoothed clippers into a bumped-mid tone stack: a soft, violet-hazed fuzz.
    d.push_back (design ("Violet Mist", "Guest", "Pedals", "1.1.0",
                         row ({ { "Muff Clipper", { { "sustain", 0.5f }, { "harmonics", 0.8f }, { "smoothing", 0.3f }, { "level", 0.5f } } },
                                { "Muff Clipper", { { "sustain", 0.4f }, { "smoothing", 0.3f }, { "level", 0.5f } } },
                                { "Muff Tone", { { "tone", 0.4f }, { "type", 9.0f } } } })));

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

ferrox::Version PresetDesign::getLoadVersion() const
{
    juce::XmlElement graph ("proc_chain");
    if (graphCarriesVersion)
        graph.setAttribute ("state_plugin_version", version);
    return ferrox::readStateVersion (graph);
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
