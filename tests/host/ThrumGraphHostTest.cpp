// Thrum's processor graph through the hosted bundle: a project state that
// carries a graph is restored as a DAW restores it, and the graph plays.
#include "ThrumHostFixture.h"

#include <complex>

using namespace ferrox::test;

namespace
{
/** A chain Input -> each named processor in turn (one port each) -> Output, with default settings. */
juce::String seriesGraph (const juce::StringArray& names)
{
    juce::String xml = "<proc_chain>";
    for (int i = 0; i < names.size(); ++i)
    {
        const auto next = i + 1 < names.size() ? i + 1 : -1;
        xml << "<" << names[i].replaceCharacter (' ', '_') << "><Parameters/><port_0 connection_0=\"" << next
            << "\" connection_end_0=\"0\"/></" << names[i].replaceCharacter (' ', '_') << ">";
    }
    xml << "<Input><Parameters/><port_0 connection_0=\"" << (names.isEmpty() ? -1 : 0) << "\" connection_end_0=\"0\"/></Input>"
        << "<Output><Parameters/></Output></proc_chain>";
    return xml;
}

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    double sum = 0.0;
    for (int n = start; n < buffer.getNumSamples(); ++n)
        sum += juce::square ((double) buffer.getSample (channel, n));
    return std::sqrt (sum / (double) (buffer.getNumSamples() - start));
}

class ThrumGraphHostTest : public ThrumHostTest
{
protected:
    void restoreGraph (const juce::String& procChainText)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto changed = withGraph (state, procChainText);
        ASSERT_GT (changed.getSize(), 0u);
        plugin->setStateInformation (changed.getData(), (int) changed.getSize());
    }

    /** The forwarding parameter names the host sees, in host order, that are bound to something. */
    juce::StringArray boundForwardingNames()
    {
        juce::StringArray names;
        for (auto* p : params)
            if (p->getName (100) != "Blank" && p->getParameterIndex() >= 9)
                names.add (p->getName (100));
        return names;
    }
};
} // namespace

/** Splitter bands summed by the mixer are an all-pass; Clean Gain then halves the level. */
TEST_F (ThrumGraphHostTest, PlaysAGraphOfUtilityProcessors)
{
    restoreGraph ("<proc_chain>"
                  "<Frequency_Splitter><Parameters/>"
                  "<port_0 connection_0=\"1\" connection_end_0=\"0\"/>"
                  "<port_1 connection_0=\"1\" connection_end_0=\"1\"/>"
                  "<port_2 connection_0=\"1\" connection_end_0=\"2\"/></Frequency_Splitter>"
                  "<Mixer><Parameters/><port_0 connection_0=\"2\" connection_end_0=\"0\"/></Mixer>"
                  "<Clean_Gain><Parameters><PARAM id=\"gain\" value=\"-6.0206\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");

    const auto names = boundForwardingNames();
    EXPECT_TRUE (names.contains ("Frequency Splitter: Low Crossover")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("Clean Gain: Gain")) << names.joinIntoString (", ").toStdString();

    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 40);
    const auto output = run (2, 20);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output, ch, 0) / (0.25 / std::sqrt (2.0))), -6.02, 0.3) << "channel " << ch;
}

/** An inverting Clean Gain alone: the output is the input, halved and turned over. */
TEST_F (ThrumGraphHostTest, PlaysAnInvertingGain)
{
    restoreGraph ("<proc_chain><Clean_Gain><Parameters><PARAM id=\"gain\" value=\"-6.0206\"/><PARAM id=\"invert\" value=\"1\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 40);
    const auto start = counter;
    const auto output = run (2, 20);

    for (int ch = 0; ch < 2; ++ch)
    {
        double correlation = 0.0, energy = 0.0;
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            correlation += (double) output.getSample (ch, n) * sineAt (start + n, ch);
            energy += juce::square ((double) sineAt (start + n, ch));
        }
        EXPECT_NEAR (correlation / energy, -0.5, 0.03) << "channel " << ch;
    }
}

/** Each pedal model between input and output turns a steady tone into a different, finite, audible signal. */
TEST_F (ThrumGraphHostTest, PlaysEachDriveModel)
{
    prepare (2);
    for (const auto* name : { "Tube Screamer", "TS-Tone", "Distortion Plus", "Tone King", "Yen Drive", "Mouse Drive", "Flapjack",
                              "Diode Clipper", "Diode Rectifier", "Waveshaper", "Amp IRs", "LoFi IRs", "Zuro Vova", "Ridir Ozod", "DEDU", "Brindle", "Dediri D", "Hollis", "Reroriz Uva", "Derivuv Ovud" })
    {
        SCOPED_TRACE (name);
        restoreGraph (seriesGraph ({ name }));
        EXPECT_FALSE (boundForwardingNames().isEmpty());

        run (2, 200); // warm-ups after a mode change are spread over blocks
        const auto start = counter;
        const auto output = run (2, 20);

        double difference = 0.0, energy = 0.0;
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const auto y = output.getSample (0, n);
            ASSERT_TRUE (std::isfinite (y));
            energy += juce::square ((double) y);
            difference += juce::square ((double) y - sineAt (start + n, 0));
        }
        EXPECT_GT (energy, 1.0e-4);
        EXPECT_GT (difference, 1.0e-4) << "the model changed the tone";
    }
}

/** The first tube chain, tone stack -> triode drive -> tone stack, plays a steady tone into a finite, audible, changed signal. */
TEST_F (ThrumGraphHostTest, PlaysATubeToneDriveToneChain)
{
    restoreGraph (seriesGraph ({ "Trumble Tone", "Reruzor Ovada", "Trumble Tone" }));
    EXPECT_TRUE (boundForwardingNames().contains ("Reruzor Ovada: Drive")) << boundForwardingNames().joinIntoString (", ").toStdString();

    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 100); // past the drive's fade-in
    const auto start = counter;
    const auto output = run (2, 20);

    for (int ch = 0; ch < 2; ++ch)
    {
        double difference = 0.0, energy = 0.0;
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const auto y = output.getSample (ch, n);
            ASSERT_TRUE (std::isfinite (y));
            energy += juce::square ((double) y);
            difference += juce::square ((double) y - sineAt (start + n, ch));
        }
        EXPECT_GT (energy, 1.0e-4) << "channel " << ch;
        EXPECT_GT (difference, 1.0e-4) << "channel " << ch;
    }
}

/** A restored Graphic EQ with its 220 Hz band at +12 dB lifts the test tone (0.03 rad per sample) as its peaking response says. */
TEST_F (ThrumGraphHostTest, PlaysARestoredGraphicEQ)
{
    restoreGraph ("<proc_chain><Graphic_EQ><Parameters><PARAM id=\"gain_1\" value=\"12\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Graphic_EQ>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");
    EXPECT_TRUE (boundForwardingNames().contains ("Graphic EQ: 220")) << boundForwardingNames().joinIntoString (", ").toStdString();

    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);
    run (2, 40);
    const auto output = run (2, 20);

    // |H| of the peaking prototype through the bilinear transform, Q = 2 at 12 dB.
    const auto G = std::pow (10.0, 12.0 / 20.0);
    const auto omega = std::tan (0.015) / std::tan (juce::MathConstants<double>::pi * 220.0 / sampleRate);
    const std::complex<double> s { 0.0, omega };
    const auto expectedDB = juce::Decibels::gainToDecibels (std::abs ((s * s + s * G / 2.0 + 1.0) / (s * s + s / 2.0 + 1.0)));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output, ch, 0) / (0.25 / std::sqrt (2.0))), expectedDB, 0.1) << "channel " << ch;
}

/** Processors that came into the board together, in one restored chain: every one binds, and the chain plays and colours the tone. */
TEST_F (ThrumGraphHostTest, PlaysRestoredChainsOfProcessorsThatBelongTogether)
{
    const std::vector<juce::StringArray> chains {
        { "Amp IRs", "LoFi IRs", "Graphic EQ" },
        { "Waveshaper", "Diode Clipper", "Diode Rectifier" },
        { "Range Booster", "Rarive Devar", "Warp" },
        { "Treble Booster", "Bass Cleaner", "Blonde Tone", "High Cut", "SVF", "Ladder Filter" },
        { "Muff Drive", "Muff Tone" },
        { "Muff Clipper", "Muff Clipper", "Muff Tone" },
        { "Chorus", "Flanger", "Laser Trem" },
        { "Phaser4", "Solo-Vibe" },
        { "Bassman Tone", "Baxandall EQ" },
        { "Dirty Tube", "Hysteresis", "Fuzz Machine" },
        { "Vezuvoze Rude", "Amp IRs" },
        { "Zudirodav Tone", "Rirovuzur Izuvi" },
        { "Zode Vuzi Duzur", "Devi Vezo Zivu" },
        { "Tweed" },
        { "Dedozid Ozore", "High Cut" },
        { "Trainer Tone", "Trainer Rev." },
    };
    prepare (2);
    for (const auto& chain : chains)
    {
        restoreGraph (seriesGraph (chain));
        const auto bound = boundForwardingNames().joinIntoString (", ");
        for (const auto& name : chain)
            EXPECT_TRUE (bound.contains (name + ": ")) << name << " in " << bound.toStdString();

        run (2, 100); // the loader thread builds the responses meanwhile
        const auto start = counter;
        const auto output = run (2, 20);
        double difference = 0.0, energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < output.getNumSamples(); ++n)
            {
                const auto y = output.getSample (ch, n);
                ASSERT_TRUE (std::isfinite (y));
                energy += juce::square ((double) y);
                difference += juce::square ((double) y - sineAt (start + n, ch));
            }
        EXPECT_GT (energy, 1.0e-4) << chain[0];
        EXPECT_GT (difference, 1.0e-4) << chain[0] << ": the chain coloured the tone";
    }
}

/** A Param Modulator at full depth into the Tremolo's modulation input sets its gain to (1 + m) / 2. */
TEST_F (ThrumGraphHostTest, PlaysATremoloDrivenByAParamModulator)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    for (const auto& [modulation, gainDB] : { std::pair { "0", -6.02 }, std::pair { "0.5", -2.50 } })
    {
        SCOPED_TRACE (modulation);
        restoreGraph (juce::String ("<proc_chain>"
                                    "<Param_Modulator><Parameters><PARAM id=\"bipolar_mod\" value=\"") + modulation + "\"/></Parameters>"
                      "<port_0 connection_0=\"1\" connection_end_0=\"1\"/></Param_Modulator>"
                      "<Tremolo><Parameters><PARAM id=\"depth\" value=\"1\"/></Parameters>"
                      "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Tremolo>"
                      "<Input><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\"/></Input>"
                      "<Output><Parameters/></Output></proc_chain>");
        run (2, 40);
        const auto output = run (2, 20);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output, ch, 0) / (0.25 / std::sqrt (2.0))), gainDB, 0.3) << "channel " << ch;
    }
}

/**
    MIDI controller messages sent into the bundle move a MIDI Modulator
    (listening to controller 74, as restored) that drives the Tremolo at full
    depth: value 0 closes the gain, 127 opens it fully.
*/
TEST_F (ThrumGraphHostTest, MidiControllersMoveAModulatorThatDrivesTheTremolo)
{
    restoreGraph ("<proc_chain>"
                  "<MIDI_Modulator><Parameters midi_map_cc=\"74\"/><port_0 connection_0=\"1\" connection_end_0=\"1\"/></MIDI_Modulator>"
                  "<Tremolo><Parameters><PARAM id=\"depth\" value=\"1\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Tremolo>"
                  "<Input><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    const auto inputRms = 0.25 / std::sqrt (2.0);

    run (2, 40);
    EXPECT_LT (rms (run (2, 20), 0, 0), 1.0e-3 * inputRms) << "no controller yet: value 0, gain 0";

    struct Step
    {
        int channel, controller, value;
        double gain;
    };
    for (const auto& step : { Step { 1, 74, 127, 1.0 },
                              Step { 1, 1, 0, 1.0 }, // another controller changes nothing
                              Step { 9, 74, 64, 0.5 + 0.5 * (64.0 / 63.5 - 1.0) },
                              Step { 16, 74, 0, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << "CC " << step.controller << " = " << step.value << " on channel " << step.channel);
        midiForNextRun.addEvent (juce::MidiMessage::controllerEvent (step.channel, step.controller, step.value), 0);
        run (2, 40);
        const auto output = run (2, 20);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rms (output, ch, 0) / inputRms, step.gain, 0.02) << "channel " << ch;
    }

    // The learned number is saved with the project.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto state = thrumStateOf (saved);
    ASSERT_NE (state, nullptr);
    const auto* graph = state->getChildByName ("proc_chain");
    ASSERT_NE (graph, nullptr);
    const auto* modulator = graph->getChildByName ("MIDI_Modulator");
    ASSERT_NE (modulator, nullptr);
    ASSERT_NE (modulator->getChildByName ("Parameters"), nullptr);
    EXPECT_EQ (modulator->getChildByName ("Parameters")->getIntAttribute ("midi_map_cc"), 74);
}

/** Zizo Vade restored in each topology compresses a tone that its input gain drives over the threshold. */
TEST_F (ThrumGraphHostTest, PlaysTheOpticalCompressorInBothModes)
{
    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);
    for (const auto* mode : { "0", "1" })
    {
        SCOPED_TRACE (mode);
        restoreGraph (juce::String ("<proc_chain><Zizo_Vade><Parameters><PARAM id=\"input_gain\" value=\"12\"/>"
                                    "<PARAM id=\"ratio\" value=\"4\"/><PARAM id=\"speed\" value=\"1\"/>"
                                    "<PARAM id=\"mode\" value=\"") + mode + "\"/></Parameters>"
                      "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Zizo_Vade>"
                      "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");
        EXPECT_TRUE (boundForwardingNames().contains ("Zizo Vade: Ratio")) << boundForwardingNames().joinIntoString (", ").toStdString();

        run (2, 100);
        const auto output = run (2, 20);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto levelDB = juce::Decibels::gainToDecibels (rms (output, ch, 0) / (0.25 / std::sqrt (2.0)));
            EXPECT_TRUE (std::isfinite (levelDB)) << "channel " << ch;
            EXPECT_GT (levelDB, -12.0) << "channel " << ch;
            EXPECT_LT (levelDB, 12.0 - 3.0) << "compressed below the 12 dB the input gain adds, channel " << ch;
        }
    }
}

/**
    Input -> Opto Detector -> (Level cable) -> VU Rurudo's Level input, and
    Input -> VU Rurudo -> Output: the overdrive plays the tone finite, audible
    and changed, and the detector's level sets its feedback resistance: with
    the detector bypassed (a silent level) the overdrive's gain is lower, so
    its output differs.
*/
TEST_F (ThrumGraphHostTest, PlaysTheOpticalOverdriveDrivenByAnOptoDetector)
{
    const auto graph = [] (bool detectorOn) {
        return juce::String ("<proc_chain>"
                             "<Opto_Detector><Parameters><PARAM id=\"on_off\" value=\"") + (detectorOn ? "1" : "0") + "\"/></Parameters>"
               "<port_0 connection_0=\"1\" connection_end_0=\"1\"/></Opto_Detector>"
               "<VU_Rurudo><Parameters><PARAM id=\"distortion\" value=\"0\"/></Parameters>"
               "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></VU_Rurudo>"
               "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\" connection_1=\"1\" connection_end_1=\"0\"/></Input>"
               "<Output><Parameters/></Output></proc_chain>";
    };

    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);

    std::vector<double> levels;
    for (const auto detectorOn : { true, false })
    {
        SCOPED_TRACE (detectorOn ? "detector on" : "detector bypassed");
        restoreGraph (graph (detectorOn));
        const auto bound = boundForwardingNames().joinIntoString (", ");
        EXPECT_TRUE (bound.contains ("Opto Detector: ")) << bound;
        EXPECT_TRUE (bound.contains ("VU Rurudo: ")) << bound;

        run (2, 100);
        const auto start = counter;
        const auto output = run (2, 20);
        double difference = 0.0;
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (0, n)));
            difference += juce::square ((double) output.getSample (0, n) - sineAt (start + n, 0));
        }
        EXPECT_GT (difference, 1.0e-4) << "the overdrive changed the tone";
        levels.push_back (juce::Decibels::gainToDecibels (rms (output, 0, 0)));
        EXPECT_GT (levels.back(), -30.0);
    }
    EXPECT_GT (levels[0], levels[1] + 0.5) << "the detector's level raises the gain: " << levels[0] << " against " << levels[1] << " dB";
}

namespace
{
/** A one-input, 40-unit amplifier model document with small fixed weights, named for the box. */
juce::String smallBrindleModel (const juce::String& name)
{
    const auto row = [] (int length, double scale, int seed)
    {
        juce::String text = "[";
        for (int i = 0; i < length; ++i)
            text << (i > 0 ? "," : "") << juce::String (scale * std::sin (0.7 * (i + 1) * seed), 6);
        return text + "]";
    };
    const auto rows = [&row] (int count, int length, double scale)
    {
        juce::String text = "[";
        for (int r = 0; r < count; ++r)
            text << (r > 0 ? "," : "") << row (length, scale, r + 2);
        return text + "]";
    };
    return "{\"model_data\":{\"input_size\":1,\"hidden_size\":40},\"state_dict\":{"
           "\"rec.weight_ih_l0\":" + rows (160, 1, 0.8) + ",\"rec.weight_hh_l0\":" + rows (160, 40, 0.1)
           + ",\"rec.bias_ih_l0\":" + row (160, 0.2, 3) + ",\"rec.bias_hh_l0\":" + row (160, 0.2, 5)
           + ",\"lin.weight\":" + rows (1, 40, 0.3) + ",\"lin.bias\":[0.01]},\"thrum_brindle_model_name\":\"" + name + "\"}";
}
} // namespace

/** Brindle plays the model stored in the project, and a saved project carries that model on. */
TEST_F (ThrumGraphHostTest, BrindlePlaysAndKeepsTheModelOfTheProject)
{
    prepare (2);
    juce::XmlElement brindle ("Brindle");
    auto* parameters = brindle.createNewChildElement ("Parameters");
    auto* port = brindle.createNewChildElement ("port_0");
    port->setAttribute ("connection_0", -1);
    port->setAttribute ("connection_end_0", 0);
    parameters->setAttribute ("custom_model", smallBrindleModel ("Hosted Model"));
    const auto graph = "<proc_chain>" + brindle.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine())
                       + "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>";
    restoreGraph (graph);

    run (2, 50);
    const auto output = run (2, 20);
    double energy = 0.0;
    for (int n = 0; n < output.getNumSamples(); ++n)
    {
        ASSERT_TRUE (std::isfinite (output.getSample (0, n)));
        energy += juce::square ((double) output.getSample (0, n));
    }
    EXPECT_GT (energy, 1.0e-4);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto state = thrumStateOf (saved);
    ASSERT_NE (state, nullptr);
    const auto* chain = state->getChildByName ("proc_chain");
    ASSERT_NE (chain, nullptr);
    const auto* savedBrindle = chain->getChildByName ("Brindle");
    ASSERT_NE (savedBrindle, nullptr);
    ASSERT_NE (savedBrindle->getChildByName ("Parameters"), nullptr);
    const auto model = savedBrindle->getChildByName ("Parameters")->getStringAttribute ("custom_model");
    EXPECT_TRUE (model.contains ("\"thrum_brindle_model_name\":\"Hosted Model\""));
    EXPECT_TRUE (model.contains ("\"input_size\":1"));
}

/** Vavezud plays in each mode, and its saved project restores into a fresh instance with the same sound. */
TEST_F (ThrumGraphHostTest, PlaysVavezudInEachModeAndRestoresItsSound)
{
    for (const auto* mode : { "0", "1" })
    {
        SCOPED_TRACE (mode);
        restoreGraph (juce::String ("<proc_chain><Vavezud><Parameters><PARAM id=\"gain\" value=\"0.7\"/>"
                                    "<PARAM id=\"mode\" value=\"") + mode + "\"/></Parameters>"
                      "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Vavezud>"
                      "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");
        setFromText ("mono_mode", "Stereo");
        setFromText ("os_factor", "1x");
        prepare (2);
        counter = 0;
        const auto played = run (2, 40);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (std::isfinite (rms (played, ch, 0))) << "channel " << ch;
            EXPECT_GT (rms (played, ch, 20 * blockSize), 1.0e-3) << "channel " << ch;
        }

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        plugin.reset();
        params.clear();
        SetUp();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        prepare (2);
        counter = 0;
        const auto restored = run (2, 40);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < played.getNumSamples(); ++n)
                ASSERT_NEAR (restored.getSample (ch, n), played.getSample (ch, n), 1.0e-6f) << "channel " << ch << " sample " << n;
    }
}

namespace
{
/** The stereo level, in dB, of each 10 ms stretch (480 samples at 48 kHz); every sample must be finite. */
std::vector<double> levelsOfStretches (const juce::AudioBuffer<float>& output)
{
    std::vector<double> levels;
    for (int start = 0; start + 480 <= output.getNumSamples(); start += 480)
    {
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = start; n < start + 480; ++n)
            {
                EXPECT_TRUE (std::isfinite (output.getSample (ch, n)));
                sum += juce::square ((double) output.getSample (ch, n));
            }
        levels.push_back (juce::Decibels::gainToDecibels (std::sqrt (sum / 960.0), -200.0));
    }
    return levels;
}
} // namespace

/**
    The steered filters in one graph: the Tremolo's modulation output sweeps
    Poly-M's cutoff four octaves either way, and Poly-M's high-pass goes
    through Blue-PG, whose gate Zizo Vade's level output holds. The swept
    high-pass makes the level of the 229 Hz tone swing; without the
    modulation cable it stays steady, and without the level cable Blue-PG's
    own follower closes the gate further.
*/
TEST_F (ThrumGraphHostTest, PlaysFiltersSteeredByATremoloAndAnOpticalLevel)
{
    const auto graph = [] (bool modulationCable, bool levelCable = true) {
        return juce::String ("<proc_chain>"
                             "<Tremolo><Parameters/>") + (modulationCable ? "<port_1 connection_0=\"1\" connection_end_0=\"1\"/>" : "") + "</Tremolo>"
               "<Poly-M><Parameters><PARAM id=\"freq\" value=\"1000\"/><PARAM id=\"mod_depth\" value=\"1\"/></Parameters>"
               "<port_0 connection_0=\"3\" connection_end_0=\"0\"/></Poly-M>"
               "<Zizo_Vade><Parameters/>" + (levelCable ? "<port_1 connection_0=\"3\" connection_end_0=\"1\"/>" : "") + "</Zizo_Vade>"
               "<Blue-PG><Parameters><PARAM id=\"depth\" value=\"1\"/></Parameters>"
               "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Blue-PG>"
               "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\" connection_1=\"1\" connection_end_1=\"0\""
               " connection_2=\"2\" connection_end_2=\"0\"/></Input>"
               "<Output><Parameters/></Output></proc_chain>";
    };

    // The level of 10 ms stretches, in dB, over a second.
    const auto stretchLevels = [this] {
        run (2, 40);
        return levelsOfStretches (run (2, 188));
    };

    setFromText ("mono_mode", "Stereo");
    prepare (2);

    restoreGraph (graph (true));
    const auto swept = stretchLevels();
    const auto [sweptMin, sweptMax] = std::minmax_element (swept.begin(), swept.end());
    EXPECT_GT (*sweptMax, -40.0) << "the tone passes while the cutoff is low";
    EXPECT_GT (*sweptMax - *sweptMin, 10.0) << "the swept cutoff moves the level";

    restoreGraph (graph (false));
    const auto steady = stretchLevels();
    const auto [steadyMin, steadyMax] = std::minmax_element (steady.begin(), steady.end());
    EXPECT_GT (*steadyMin, -80.0) << "Blue-PG passes the high-pass";
    EXPECT_LT (*steadyMax - *steadyMin, 2.0) << "without the modulation cable the cutoff stays put";

    // Zizo Vade's level holds the gate further open than Blue-PG's own follower of the quiet high-pass.
    restoreGraph (graph (false, false));
    const auto followed = stretchLevels();
    EXPECT_GT (*steadyMin, *std::max_element (followed.begin(), followed.end()) + 5.0);
}

/**
    The Tremolo's modulation output sweeps each nonlinear filter's cutoff
    four octaves either way around 300 Hz: the four-pole output's level of
    the 229 Hz tone swings with it, and stays steady without the cable.
*/
TEST_F (ThrumGraphHostTest, PlaysTheNonlinearFiltersSteeredByATremolo)
{
    struct Filter
    {
        const char* tag;
        const char* depth; // four octaves per unit of modulation
        int lowpassPort;
    };
    for (const auto& filter : { Filter { "SV-SVF", "1", 2 }, Filter { "Vogue_Ladder", "0.5", 2 }, Filter { "RAM_Filter", "0.5", 1 } })
    {
        SCOPED_TRACE (filter.tag);
        const auto graph = [&filter] (bool modulationCable) {
            const juce::String tag (filter.tag);
            return juce::String ("<proc_chain><Tremolo><Parameters/>") + (modulationCable ? "<port_1 connection_0=\"1\" connection_end_0=\"1\"/>" : "") + "</Tremolo>"
                   + "<" + tag + "><Parameters><PARAM id=\"freq\" value=\"300\"/><PARAM id=\"mod_depth\" value=\"" + filter.depth + "\"/></Parameters>"
                   + "<port_" + juce::String (filter.lowpassPort) + " connection_0=\"-1\" connection_end_0=\"0\"/></" + tag + ">"
                   + "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\" connection_1=\"1\" connection_end_1=\"0\"/></Input>"
                   + "<Output><Parameters/></Output></proc_chain>";
        };
        const auto stretchLevels = [this] {
            run (2, 40);
            return levelsOfStretches (run (2, 188));
        };

        setFromText ("mono_mode", "Stereo");
        prepare (2);

        restoreGraph (graph (true));
        const auto swept = stretchLevels();
        const auto [sweptMin, sweptMax] = std::minmax_element (swept.begin(), swept.end());
        EXPECT_GT (*sweptMax, -40.0) << "the tone passes while the cutoff is high";
        EXPECT_GT (*sweptMax - *sweptMin, 10.0) << "the swept cutoff moves the level";

        restoreGraph (graph (false));
        const auto steady = stretchLevels();
        const auto [steadyMin, steadyMax] = std::minmax_element (steady.begin(), steady.end());
        EXPECT_GT (*steadyMin, -60.0);
        EXPECT_LT (*steadyMax - *steadyMin, 2.0) << "without the modulation cable the cutoff stays put";
    }
}

/** The graph, its parameters and the bindings survive a save and a restore into a fresh instance. */
TEST_F (ThrumGraphHostTest, AProjectWithAGraphRestoresIntoAFreshInstance)
{
    restoreGraph (seriesGraph ({ "Clean Gain", "DC Blocker" }));
    setFromText ("in_gain", "3");
    const auto bound = boundForwardingNames();
    ASSERT_FALSE (bound.isEmpty());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    plugin.reset();
    params.clear();
    SetUp();
    EXPECT_TRUE (boundForwardingNames().isEmpty());
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (boundForwardingNames(), bound);
    EXPECT_EQ (param ("in_gain")->getCurrentValueAsText(), "3.00 dB");

    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

/** Damaged state blobs leave the instance as it was, still playing. */
TEST_F (ThrumGraphHostTest, DamagedStatesChangeNothing)
{
    restoreGraph (seriesGraph ({ "Clean Gain" }));
    juce::MemoryBlock good;
    plugin->getStateInformation (good);

    juce::Random random (1234);
    std::vector<juce::MemoryBlock> damaged;
    damaged.emplace_back (good.getData(), good.getSize() / 2); // truncated
    {
        juce::MemoryBlock noise (4096);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        damaged.push_back (noise);
    }
    damaged.push_back (withGraph (good, "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Clean_Gain>"
                                        "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"-3\"/></Input></proc_chain>"));

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE (i);
        plugin->setStateInformation (damaged[i].getData(), (int) damaged[i].getSize());
        if (i < 2)
        {
            juce::MemoryBlock now;
            plugin->getStateInformation (now);
            EXPECT_EQ (now, good);
        }

        prepare (2);
        const auto output = run (2, 4);
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (0, n)));
        if (i < 2)
            EXPECT_GT (rms (output, 0, blockSize), 0.01) << "still playing";
        plugin->setStateInformation (good.getData(), (int) good.getSize());
    }
}

/**
    Level Detective -> Compressor (side-chained by the detective's Level
    cable) -> Gate: the tone comes out compressed, and the gate stays open
    for it. Without the level cable the compressor follows its own input and
    compresses about as much; with the cable from a bypassed detective (a
    silent level) it does not compress at all.
*/
TEST_F (ThrumGraphHostTest, PlaysACompressorSideChainedByALevelDetectiveIntoAGate)
{
    const auto graph = [] (bool levelCable, bool detectiveOn) {
        return juce::String ("<proc_chain>"
                             "<Level_Detective><Parameters><PARAM id=\"on_off\" value=\"") + (detectiveOn ? "1" : "0") + "\"/></Parameters>"
               + (levelCable ? "<port_0 connection_0=\"1\" connection_end_0=\"1\"/>" : "") + "</Level_Detective>"
               "<Compressor><Parameters><PARAM id=\"thresh\" value=\"-24\"/><PARAM id=\"ratio\" value=\"8\"/></Parameters>"
               "<port_0 connection_0=\"2\" connection_end_0=\"0\"/></Compressor>"
               "<Gate><Parameters/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Gate>"
               "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\" connection_1=\"1\" connection_end_1=\"0\"/></Input>"
               "<Output><Parameters/></Output></proc_chain>";
    };

    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);

    const auto levelDBOf = [this, &graph] (bool levelCable, bool detectiveOn) {
        restoreGraph (graph (levelCable, detectiveOn));
        EXPECT_TRUE (boundForwardingNames().contains ("Compressor: Threshold")) << boundForwardingNames().joinIntoString (", ").toStdString();
        run (2, 100);
        return juce::Decibels::gainToDecibels (rms (run (2, 20), 0, 0) / (0.25 / std::sqrt (2.0)));
    };

    const auto sideChained = levelDBOf (true, true);
    EXPECT_LT (sideChained, -4.0) << "compressed";
    EXPECT_GT (sideChained, -15.0) << "the gate is open";
    EXPECT_NEAR (sideChained, levelDBOf (false, true), 2.0) << "the detective's level is about the compressor's own";
    EXPECT_NEAR (levelDBOf (true, false), 0.0, 0.5) << "a silent level cable: no compression";
}

/** The amplitude of one frequency (radians per sample) in channel 0, over whole periods of it. */
static double amplitudeOfChannel0 (const juce::AudioBuffer<float>& output, double w)
{
    const auto length = (int) (std::floor (output.getNumSamples() * w / juce::MathConstants<double>::twoPi) * juce::MathConstants<double>::twoPi / w);
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += (double) output.getSample (0, n) * std::polar (1.0, -w * n);
    return 2.0 * std::abs (sum) / length;
}

/** Input -> Octaver -> Output: the 229 Hz tone comes out with its octave below, the dry tone unchanged. */
TEST_F (ThrumGraphHostTest, PlaysTheOctaver)
{
    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);
    restoreGraph (seriesGraph ({ "Octaver" }));

    run (2, 100);
    const auto output = run (2, 40);

    const auto amplitudeAt = [&output] (double w) { return amplitudeOfChannel0 (output, w); };
    EXPECT_NEAR (amplitudeAt (0.03), 0.25, 0.05) << "the dry tone";
    EXPECT_GT (amplitudeAt (0.015), 0.05) << "the octave below";
}

/**
    The MIDI Modulator's controller moves the wah's pedal through the Level
    input: controller 74 at 0 holds the pedal at the heel (the bipolar -1 is
    clipped to the pedal's end), at 127 at the toe. The 229 Hz tone lies below
    the wah's resonance at every pedal position, and the further the
    resonance moves up, the less of the tone passes.
*/
TEST_F (ThrumGraphHostTest, MidiModulatorMovesTheWahPedalThroughItsLevelInput)
{
    restoreGraph ("<proc_chain>"
                  "<MIDI_Modulator><Parameters midi_map_cc=\"74\"/><port_0 connection_0=\"1\" connection_end_0=\"1\"/></MIDI_Modulator>"
                  "<Crying_Child><Parameters><PARAM id=\"control_freq\" value=\"0\"/><PARAM id=\"depth\" value=\"1\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Crying_Child>"
                  "<Input><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");
    setFromText ("mono_mode", "Stereo");
    prepare (2);

    std::vector<double> levels;
    for (const auto value : { 0, 96, 127, 0 })
    {
        midiForNextRun.addEvent (juce::MidiMessage::controllerEvent (1, 74, value), 0);
        run (2, 40);
        const auto output = run (2, 40);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < output.getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, n)));
        levels.push_back (juce::Decibels::gainToDecibels (rms (output, 0, 0)));
        EXPECT_GT (levels.back(), -40.0) << "CC 74 = " << value << ": the wah plays";
    }
    EXPECT_GT (levels[0], levels[1] + 0.5) << "heel, halfway and toe: " << levels[0] << ", " << levels[1] << ", " << levels[2];
    EXPECT_GT (levels[1], levels[2] + 0.5);
    EXPECT_NEAR (levels[3], levels[0], 0.2) << "back at the heel";
}

/**
    The Envelope Filter on its own follower: the 229 Hz tone raises the cutoff
    to about 650 Hz, so the low-pass passes it 6 dB down (the fixed output
    gain) and the high-pass takes it far below that.
*/
TEST_F (ThrumGraphHostTest, PlaysTheEnvelopeFilterOnItsOwnFollower)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    const auto inputRms = 0.25 / std::sqrt (2.0);

    std::vector<double> levels;
    for (const auto* type : { "0", "2" })
    {
        restoreGraph (juce::String ("<proc_chain><Envelope_Filter><Parameters><PARAM id=\"filter_type\" value=\"") + type + "\"/></Parameters>"
                      "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Envelope_Filter>"
                      "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                      "<Output><Parameters/></Output></proc_chain>");
        run (2, 40);
        const auto output = run (2, 40);
        levels.push_back (juce::Decibels::gainToDecibels (rms (output, 1, 0) / inputRms));
    }
    EXPECT_NEAR (levels[0], -6.0, 1.5) << "low-pass";
    EXPECT_LT (levels[1], levels[0] - 12.0) << "high-pass";
}

/** Each reverb restored at full wet plays the tone into a finite, audible tail that differs from the dry tone. */
TEST_F (ThrumGraphHostTest, PlaysEachReverb)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    for (const auto* name : { "Smooth Reverb", "Shimmer Reverb", "Spring Reverb" })
    {
        SCOPED_TRACE (name);
        const juce::String tag = juce::String (name).replaceCharacter (' ', '_');
        restoreGraph ("<proc_chain><" + tag + "><Parameters><PARAM id=\"mix\" value=\"1\"/></Parameters>"
                      "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></" + tag + ">"
                      "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");

        run (2, 100);
        const auto start = counter;
        const auto output = run (2, 20);
        ASSERT_EQ (output.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
        {
            double difference = 0.0;
            for (int n = 0; n < output.getNumSamples(); ++n)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (ch, n)));
                difference += juce::square ((double) output.getSample (ch, n) - sineAt (start + n, ch));
            }
            EXPECT_GT (rms (output, ch, 0), 1.0e-3) << "channel " << ch;
            EXPECT_GT (difference, 1.0e-3) << "channel " << ch;
        }
    }
}

/**
    Rotary's modulation output drives the Scanner Vibrato's scanner while its
    audio feeds it: the bundle binds and plays the pair, finite, at a level
    and coloured.
*/
TEST_F (ThrumGraphHostTest, PlaysAScannerVibratoDrivenByARotary)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    restoreGraph ("<proc_chain>"
                  "<Rotary><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\"/><port_1 connection_0=\"1\" connection_end_0=\"1\"/></Rotary>"
                  "<Scanner_Vibrato><Parameters><PARAM id=\"depth\" value=\"1\"/><PARAM id=\"mix\" value=\"1\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Scanner_Vibrato>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");
    const auto bound = boundForwardingNames().joinIntoString (", ");
    EXPECT_TRUE (bound.contains ("Rotary: ")) << bound;
    EXPECT_TRUE (bound.contains ("Scanner Vibrato: ")) << bound;

    run (2, 40);
    const auto start = counter;
    const auto output = run (2, 100);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto level = rms (output, ch, 0);
        ASSERT_TRUE (std::isfinite (level));
        EXPECT_GT (level, 0.03);

        // The scanner moves the tone: it no longer lines up with the input.
        auto largestChange = 0.0;
        for (int n = 0; n < output.getNumSamples(); ++n)
            largestChange = std::max (largestChange, std::abs ((double) output.getSample (ch, n) - sineAt (start + n, ch)));
        EXPECT_GT (largestChange, 0.01);
    }
}

/**
    Phaser8's modulation output sweeps Phaser4 in place of its own LFO: the
    level of the 229 Hz tone, half dry and half phased, rises and falls as
    the notches pass it.
*/
TEST_F (ThrumGraphHostTest, PlaysAPhaser4SweptByPhaser8)
{
    restoreGraph ("<proc_chain>"
                  "<Phaser8><Parameters><PARAM id=\"rate\" value=\"5\"/></Parameters>"
                  "<port_2 connection_0=\"1\" connection_end_0=\"1\"/></Phaser8>"
                  "<Phaser4><Parameters><PARAM id=\"feedback\" value=\"0\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Phaser4>"
                  "<Input><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\" connection_1=\"0\" connection_end_1=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    run (2, 40);
    const auto levels = levelsOfStretches (run (2, 188));
    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_GT (*loudest, -30.0);
    EXPECT_GT (*loudest - *quietest, 3.0) << "the sweep moves the notches across the tone";
}

/**
    Dozu Zodiv's modulation output drives the modulation input of the Tremolo
    and of Zudirodav Trem. at full depth, so their gain follows the phaser's
    optical sweep: the level of the phased tone swings with it, well beyond
    the phaser's own swing that each passes at depth 0. Bypassed, the phaser
    passes the tone and sends no modulation, and the gain holds still.
*/
TEST_F (ThrumGraphHostTest, PlaysTremolosDrivenByDozuZodiv)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    for (const juce::String tag : { "Tremolo", "Zudirodav_Trem." })
    {
        SCOPED_TRACE (tag);
        const auto graph = [&tag] (bool phaserOn, const char* depth = "1") {
            return juce::String ("<proc_chain>"
                                 "<Dozu_Zodiv><Parameters><PARAM id=\"rate\" value=\"5\"/><PARAM id=\"on_off\" value=\"")
                   + (phaserOn ? "1" : "0") + "\"/></Parameters>"
                   "<port_0 connection_0=\"1\" connection_end_0=\"0\"/><port_1 connection_0=\"1\" connection_end_0=\"1\"/></Dozu_Zodiv>"
                   "<" + tag + "><Parameters><PARAM id=\"depth\" value=\"" + depth + "\"/></Parameters>"
                   "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></" + tag + ">"
                   "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                   "<Output><Parameters/></Output></proc_chain>";
        };

        restoreGraph (graph (true));
        run (2, 40);
        const auto swept = levelsOfStretches (run (2, 188));
        const auto [sweptMin, sweptMax] = std::minmax_element (swept.begin(), swept.end());
        EXPECT_GT (*sweptMax, -30.0);

        // At depth 0 the tremolo passes the phaser's own swing alone.
        restoreGraph (graph (true, "0"));
        run (2, 40);
        const auto phased = levelsOfStretches (run (2, 188));
        const auto [phasedMin, phasedMax] = std::minmax_element (phased.begin(), phased.end());
        EXPECT_GT (*sweptMax - *sweptMin, *phasedMax - *phasedMin + 6.0) << "the phaser's sweep moves the tremolo's gain";

        restoreGraph (graph (false));
        run (2, 40);
        const auto held = levelsOfStretches (run (2, 188));
        const auto [heldMin, heldMax] = std::minmax_element (held.begin(), held.end());
        EXPECT_GT (*heldMin, -30.0) << "the tone passes the bypassed phaser";
        EXPECT_LT (*heldMax - *heldMin, 1.0) << "no modulation arrives from a bypassed phaser without a modulation input";
    }
}

/**
    The Panner at hard left: a stereo input leaves on the left side only, the
    two channels summed at the sin6dB law's gain of 2. The input's channels
    are 1.1 rad apart, so their sum has the amplitude 2 x 0.25 x cos 0.55.
*/
TEST_F (ThrumGraphHostTest, PlaysThePannerHardLeft)
{
    setFromText ("mono_mode", "Stereo");
    prepare (2);
    restoreGraph ("<proc_chain><Panner><Parameters><PARAM id=\"main_pan\" value=\"-1\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Panner>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");
    run (2, 40);
    const auto output = run (2, 20);
    const auto expectedRms = 2.0 * 0.5 * std::cos (0.55) / std::sqrt (2.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output, 0, 0) / expectedRms), 0.0, 0.1);
    EXPECT_LT (rms (output, 1, 0), 1.0e-6);
}

/**
    Input -> Poly Octave; its mix output through a Krusher at 8 kHz and its
    octave-below output straight on, both into a Mixer: the 229 Hz tone and
    its octave below both come out.
*/
TEST_F (ThrumGraphHostTest, PlaysPolyOctaveOutputsThroughAKrusher)
{
    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);
    restoreGraph ("<proc_chain>"
                  "<Poly_Octave><Parameters><PARAM id=\"down_octave\" value=\"1\"/></Parameters>"
                  "<port_0 connection_0=\"1\" connection_end_0=\"0\"/><port_3 connection_0=\"2\" connection_end_0=\"1\"/></Poly_Octave>"
                  "<Krusher><Parameters><PARAM id=\"sample_rate\" value=\"8000\"/></Parameters>"
                  "<port_0 connection_0=\"2\" connection_end_0=\"0\"/></Krusher>"
                  "<Mixer><Parameters/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Mixer>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");

    run (2, 100);
    const auto output = run (2, 80);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, n)));

    const auto amplitudeAt = [&output] (double w) { return amplitudeOfChannel0 (output, w); };
    EXPECT_GT (amplitudeAt (0.03), 0.05) << "the dry tone, through the Krusher";
    EXPECT_GT (amplitudeAt (0.015), 0.05) << "the octave below";
}

namespace
{
/** A host transport that plays at a set tempo. */
struct TempoPlayHead : juce::AudioPlayHead
{
    explicit TempoPlayHead (double bpmIn) : bpm (bpmIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature {});
        return info;
    }

    double bpm;
};
} // namespace

/**
    A tempo-synced Delay into a Spring Reverb, with the tempo given by the host:
    a quarter note at 150 bpm echoes a burst 0.4 s later, where 120 bpm (the
    graph's tempo without a host one) would put it at 0.5 s.
*/
TEST_F (ThrumGraphHostTest, PlaysADelaySyncedToTheHostTempoIntoASpringReverb)
{
    TempoPlayHead playHead { 150.0 };
    plugin->setPlayHead (&playHead);
    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);
    restoreGraph ("<proc_chain>"
                  "<Delay><Parameters><PARAM id=\"tempo_sync\" value=\"1\"/><PARAM id=\"time_tempo_sync\" value=\"1\"/>"
                  "<PARAM id=\"feedback\" value=\"0\"/><PARAM id=\"mix\" value=\"0.5\"/></Parameters>"
                  "<port_0 connection_0=\"1\" connection_end_0=\"0\"/></Delay>"
                  "<Spring_Reverb><Parameters><PARAM id=\"mix\" value=\"0.2\"/></Parameters>"
                  "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Spring_Reverb>"
                  "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
                  "<Output><Parameters/></Output></proc_chain>");

    // One second of silence lets the time smoother settle on the synced time; then a 10 ms burst.
    const int silentBlocks = (int) sampleRate / blockSize;
    const int burstStart = silentBlocks * blockSize;
    const int burstLength = (int) (0.01 * sampleRate);
    const int numBlocks = silentBlocks + (int) (0.8 * sampleRate) / blockSize;
    juce::AudioBuffer<float> output (2, numBlocks * blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = b * blockSize + i - burstStart;
            const auto x = n >= 0 && n < burstLength ? 0.5f * std::sin (0.13f * (float) n) : 0.0f;
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    plugin->setPlayHead (nullptr);

    const auto windowEnergy = [&output] (int channel, int start, int length)
    {
        double sum = 0.0;
        for (int n = start; n < start + length; ++n)
            sum += juce::square ((double) output.getSample (channel, n));
        return sum;
    };
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, n)));

        const auto window = (int) (0.03 * sampleRate);
        const auto atHostTempo = windowEnergy (ch, burstStart + (int) (0.4 * sampleRate) - window / 3, window);
        const auto atDefaultTempo = windowEnergy (ch, burstStart + (int) (0.5 * sampleRate) - window / 3, window);
        const auto burst = windowEnergy (ch, burstStart, burstLength);
        EXPECT_GT (atHostTempo, 0.05 * burst) << "the echo a quarter note at 150 bpm later";
        EXPECT_GT (atHostTempo, 20.0 * atDefaultTempo) << "no echo where 120 bpm would have put it";
        EXPECT_GT (windowEnergy (ch, burstStart + burstLength, window), 1.0e-6) << "the spring's tail after the burst";
    }
}

/**
    The Tremolo as a modulation source with no input: its square wave (one
    cycle a second) drives Zudirodav Trem.'s modulation input at full depth,
    so the tube tremolo's output is near silence for about half of the time.
    Without the cable its own sine LFO closes the gain only around each peak.
*/
TEST_F (ThrumGraphHostTest, PlaysTheTubeTremoloDrivenByATremolosModulationOutput)
{
    const auto graph = [] (bool modulationCable) {
        return juce::String ("<proc_chain>"
                             "<Tremolo><Parameters><PARAM id=\"rate\" value=\"2\"/><PARAM id=\"wave\" value=\"1\"/></Parameters>")
               + (modulationCable ? "<port_1 connection_0=\"1\" connection_end_0=\"1\"/>" : "") + "</Tremolo>"
               "<Zudirodav_Trem.><Parameters><PARAM id=\"depth\" value=\"1\"/></Parameters>"
               "<port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Zudirodav_Trem.>"
               "<Input><Parameters/><port_0 connection_0=\"1\" connection_end_0=\"0\"/></Input>"
               "<Output><Parameters/></Output></proc_chain>";
    };

    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);

    const auto quietShare = [this, &graph] (bool modulationCable) {
        restoreGraph (graph (modulationCable));
        EXPECT_TRUE (boundForwardingNames().contains ("Zudirodav Trem.: Depth")) << boundForwardingNames().joinIntoString (", ").toStdString();
        run (2, 40);
        const auto levels = levelsOfStretches (run (2, 375)); // two seconds
        const auto loudest = *std::max_element (levels.begin(), levels.end());
        EXPECT_GT (loudest, -40.0) << "the tremolo plays";
        return (double) std::count_if (levels.begin(), levels.end(), [loudest] (double level) { return level < loudest - 30.0; })
               / (double) levels.size();
    };

    EXPECT_NEAR (quietShare (true), 0.5, 0.15) << "the square wave closes the gain half of the time";
    EXPECT_LT (quietShare (false), 0.2) << "the tube tremolo's own sine";
}

/** DM Amp restored with and without its presence leg: both play a finite, bounded, changed tone, and the presence changes it. */
TEST_F (ThrumGraphHostTest, PlaysThePowerAmpWithAndWithoutPresence)
{
    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);

    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto* presence : { "0", "1" })
    {
        SCOPED_TRACE (presence);
        restoreGraph (juce::String ("<proc_chain><DM_Amp><Parameters><PARAM id=\"drive\" value=\"1\"/><PARAM id=\"prescence\" value=\"")
                      + presence + "\"/></Parameters><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></DM_Amp>"
                      "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input><Output><Parameters/></Output></proc_chain>");
        EXPECT_TRUE (boundForwardingNames().contains ("DM Amp: Drive")) << boundForwardingNames().joinIntoString (", ").toStdString();

        run (2, 40);
        counter = 0;
        outputs.push_back (run (2, 20));
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (rms (outputs.back(), ch, 0), 1.0e-3) << "channel " << ch;
            // tanh bounds the stage to 1 and full drive's output gain is -6 dB; taking
            // out the offset, the high-pass can at most double a peak.
            EXPECT_LE (outputs.back().getMagnitude (ch, 0, outputs.back().getNumSamples()), 2.0f * 0.5012f) << "channel " << ch;
        }
    }

    double difference = 0.0;
    for (int n = 0; n < outputs[0].getNumSamples(); ++n)
        difference += juce::square ((double) outputs[0].getSample (0, n) - (double) outputs[1].getSample (0, n));
    EXPECT_GT (std::sqrt (difference / outputs[0].getNumSamples()), 1.0e-4) << "the presence leg changed the tone";
}

/**
    Input -> Dedozid Ozore -> Output, its cell once its own and once replaced
    by Zizo Vade's Level output: the tone comes out clipped either way, and
    the cable changes the drive.
*/
TEST_F (ThrumGraphHostTest, PlaysTheOpticalDriveWithItsOwnCellOrALevelCable)
{
    const auto graph = [] (bool levelCable) {
        return juce::String ("<proc_chain>"
                             "<Zizo_Vade><Parameters/>") + (levelCable ? "<port_1 connection_0=\"1\" connection_end_0=\"1\"/>" : "") + "</Zizo_Vade>"
               "<Dedozid_Ozore><Parameters/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Dedozid_Ozore>"
               "<Input><Parameters/><port_0 connection_0=\"0\" connection_end_0=\"0\" connection_1=\"1\" connection_end_1=\"0\"/></Input>"
               "<Output><Parameters/></Output></proc_chain>";
    };

    setFromText ("mono_mode", "Stereo");
    setFromText ("os_factor", "1x");
    prepare (2);

    const auto play = [this, &graph] (bool levelCable) {
        restoreGraph (graph (levelCable));
        EXPECT_TRUE (boundForwardingNames().contains ("Dedozid Ozore: Drive")) << boundForwardingNames().joinIntoString (", ").toStdString();
        run (2, 40);
        return run (2, 20);
    };

    const auto ownCell = play (false);
    const auto cabled = play (true);
    double difference = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < ownCell.getNumSamples(); ++n)
        {
            ASSERT_TRUE (std::isfinite (ownCell.getSample (ch, n)) && std::isfinite (cabled.getSample (ch, n)));
            difference += juce::square ((double) ownCell.getSample (ch, n) - (double) cabled.getSample (ch, n));
        }
    for (const auto* output : { &ownCell, &cabled })
    {
        EXPECT_GT (rms (*output, 0, 0), 0.01) << "the tone passes";
        EXPECT_LT (output->getMagnitude (0, 0, output->getNumSamples()), 0.7f) << "held by the diodes, about 0.68 V either way and halved";
    }
    EXPECT_GT (difference, 1.0e-3) << "the level cable takes the cell's place";
}
