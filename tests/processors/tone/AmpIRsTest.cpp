/*
 * Runs AmpIRs through loading, saving, restoring and rendering, and checks both what it reports
 * and what comes out of its audio path. The level tests share a pattern: prepare a processor at a
 * rate, choose or load a response, settle it, then measure impulse energy or sine gain against
 * values worked out from the rates. The state tests write one instance to XML, sometimes edit it,
 * and read it back under a version number that decides whether "ir_file" counts. The selection has
 * two views that can differ, the "ir" parameter and the response in use, so many tests check both.
 * Failures are read from captured log lines, and the realtime checks count allocations around
 * single calls.
 */
#include <gtest/gtest.h>

#include <thrum/presets/factory/FactoryPresetDesigns.h>
#include <thrum/processors/tone/AmpIRs.h>

#include <support/AllocationCounter.h>
#include <support/CapturingLogger.h>
#include <support/MessageLoop.h>
#include <support/TemporaryFolder.h>

#include "ImpulseResponseTestSupport.h"

#include <thread>

using namespace ferrox::test;

namespace
{
constexpr int blockSize = 512;
constexpr double builtInRate = 96000.0;

// The failure table appends a case's message and a closing bracket to this and looks for the whole
// line in the log, so spacing and punctuation have to match exactly.
const juce::String errorPrefix { "ERROR MESSAGE REPORTED: Unable to load IR!(" };

std::unique_ptr<AmpIRs> makePrepared (double sampleRate)
{
    auto proc = std::make_unique<AmpIRs>();
    proc->prepareProcessing (sampleRate, blockSize);
    return proc;
}

// Reads the parameter, not the response in use. After automation picks "Custom" with nothing
// loaded, this gives 4 while getCurrentIRIndex() stays at the earlier choice. The cast needs "ir"
// to remain an AudioParameterChoice.
int irIndex (AmpIRs& proc)
{
    return dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("ir"))->getIndex();
}

// One leftover attribute is enough for true, so a false result means that name, data and file are
// all absent from the saved state.
bool hasCustomAttributes (AmpIRs& proc)
{
    const auto xml = proc.toXML();
    return xml->hasAttribute ("ir_custom_name") || xml->hasAttribute ("ir_custom_data") || xml->hasAttribute ("ir_custom_file");
}

/** A temporary folder of the test's own. */
struct TempFolder
{
    // A failed write is recorded against the running test, but the file object is returned all the
    // same and the test goes on.
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // Has to be declared before "folder": members are initialised in declaration order, and
    // "folder" is copied from this one.
    ferrox::test::TemporaryFolder temporary { "ampirs" };
    const juce::File folder = temporary.folder;
};

std::unique_ptr<juce::InputStream> streamOf (const juce::MemoryBlock& bytes)
{
    // The "true" makes the stream keep its own copy of the bytes, so it may outlive the block it
    // was made from, which is often a temporary.
    return std::make_unique<juce::MemoryInputStream> (bytes, true);
}

/** A noise burst followed by its tail, the same every time. */
juce::AudioBuffer<float> makeProbeSignal (double sampleRate)
{
    // At 48 kHz this gives 14400 samples, of which the first 2400 are noise and the rest silence
    // that leaves room for the response to ring out.
    juce::AudioBuffer<float> signal (2, (int) (0.3 * sampleRate));
    signal.clear();
    // The fixed seed lets two separately made signals be compared sample by sample after
    // rendering. Values are drawn alternately for left and right, so the channels differ from each
    // other.
    juce::Random random (1234);
    for (int n = 0; n < (int) (0.05 * sampleRate); ++n)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
    return signal;
}
} // namespace

TEST (AmpIRs, NewInstanceHasFenderAndTheBuiltInList)
{
    AmpIRs proc;
    expectIdentity (proc, "Amp IRs", 0xff179595u, 0xffff0000u, "A collection of impulse responses from guitar cabinets.");

    EXPECT_EQ (AmpIRs::getIRNames(), (juce::StringArray { "Fender", "Marshall", "Bogner", "Bass", "Custom" }));
    // "Custom" is the last of the five names. Tests below pass built-in choices as plain numbers,
    // so reordering the list would change what they select.
    EXPECT_EQ (AmpIRs::getCustomIRIndex(), 4);
    EXPECT_EQ (irIndex (proc), 0);
    EXPECT_EQ (proc.getCurrentIRIndex(), 0);
    EXPECT_EQ (proc.getCurrentIRName(), "Fender");
    EXPECT_FALSE (hasCustomAttributes (proc));

    // The file choosers take their wildcard from here: only formats that exist.
    const auto wildcard = proc.formatManager.getWildcardForAllFormats();
    for (const auto* extension : { "*.wav", "*.aif", "*.flac", "*.ogg" })
        EXPECT_TRUE (wildcard.contains (extension)) << wildcard;
    EXPECT_FALSE (wildcard.contains ("*.wma")) << wildcard;
}

/**
    A response is normalised to the energy 1/64 at its own rate and counts as
    sampled at 96 kHz for its level, whatever its file says (+3.01 dB for the
    48 kHz "Bass"); resampled with its gain kept, it then has the energy
    1/64 x 96000 / rate at every processing rate, and a tone gets the same
    gain at every rate.
*/
TEST (AmpIRs, BuiltInResponsesKeepTheirLevelAndToneAtEveryRate)
{
    // One response at the 96 kHz reference rate, which needs no correction, and one at half of it,
    // which needs +3.01 dB.
    for (const auto& [name, irRate] : { std::pair { "Fender", 96000.0 }, { "Bass", 48000.0 } })
    {
        std::vector<double> gainsAt96k;
        // 96 kHz has to stay first: its gains fill gainsAt96k, which the later rates index into.
        for (const auto rate : { 96000.0, 44100.0, 48000.0, 192000.0 })
        {
            SCOPED_TRACE (juce::String (name) + " at " + juce::String (rate));
            auto proc = makePrepared (rate);
            setPlainValue (*proc, "ir", (float) AmpIRs::getIRNames().indexOf (name));
            settle (*proc, rate, blockSize);

            // The expected value has no processing rate in it: 10 log10(96000 / 96000) = 0 dB for
            // "Fender" and 10 log10(96000 / 48000) = 3.01 dB for "Bass".
            EXPECT_NEAR (proc->getLevelCorrectionDB(), 10.0 * std::log10 (builtInRate / irRate), 1.0e-4) << "a constant of the response";
            // Keeping the gain while resampling scales the samples by the inverse of the change in
            // their number, so energy falls as the rate rises: 1/32 at 48 kHz, 1/64 at 96 kHz,
            // 1/128 at 192 kHz.
            EXPECT_NEAR (impulseResponseEnergy (*proc, rate, 0.9) / (normalisedIREnergy * builtInRate / rate), 1.0, 0.01);

            const auto gains = settledSineGainsDB (*proc, rate, blockSize, { 100.0, 1000.0, 5000.0 }, 0.9);
            if (rate == 96000.0)
                gainsAt96k = gains;
            else
                for (size_t i = 0; i < gains.size(); ++i)
                    EXPECT_NEAR (gains[i], gainsAt96k[i], 0.05) << "point " << i;
        }
    }
    // The correction is ten times the logarithm of the first rate over the second: 96000 / 44100 =
    // 2.177, hence 3.378 dB. Equal rates must give exactly zero, which is the case custom files
    // rely on.
    EXPECT_NEAR (ferrox::tone::ImpulseResponsePath::getLevelCorrectionDB (96000.0, 44100.0), 3.378, 0.001);
    EXPECT_EQ (ferrox::tone::ImpulseResponsePath::getLevelCorrectionDB (44100.0, 44100.0), 0.0f);
}

/** A custom file counts as sampled at its own rate: no correction, and at every rate a 1 kHz tone gets the gain its normalised response has at its own rate. */
TEST (AmpIRs, CustomResponsesPlayAtTheirOwnLevelAtEveryRate)
{
    // One file rate at the bottom of the processing rates below and one at the top, so responses
    // are resampled both upwards and downwards.
    for (const auto irRate : { 44100.0, 192000.0 })
    {
        const auto ir = makeTestIR (irRate, 1);
        const auto bytes = makeWavBytes (ir, irRate);
        // Worked out once from the file's own samples and rate, so the same figure has to hold for
        // the four processing rates.
        const auto expectedGainDB = normalisedGainDB (ir, irRate, 1000.0);

        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (juce::String (irRate) + " Hz file at " + juce::String (rate));
            auto proc = makePrepared (rate);
            proc->loadIRFromStream (streamOf (bytes), "Test", {}, nullptr);
            settle (*proc, rate, blockSize);

            EXPECT_EQ (proc->getLevelCorrectionDB(), 0.0f);
            // The file's own rate takes the place of 96 kHz here. A 44.1 kHz file played at 96 kHz
            // has 44100 / 96000 = 0.459 of the normalised energy.
            EXPECT_NEAR (impulseResponseEnergy (*proc, rate, 0.3) / (normalisedIREnergy * irRate / rate), 1.0, 0.01);
            // The impulse measurement has just run through this processor, so it is settled again
            // before the sine is measured.
            settle (*proc, rate, blockSize);
            EXPECT_NEAR (sineGainDB (*proc, rate, 1000.0, 0.25), expectedGainDB, 0.05);
        }
    }
}

TEST (AmpIRs, GainParameterAddsToTheCorrectionAndMixZeroPassesTheDrySignal)
{
    auto proc = makePrepared (48000.0);
    settle (*proc, 48000.0, blockSize);
    // Taken with the gain at its default. Dividing by it cancels the level of the response itself
    // and leaves just the change made by the parameter.
    const auto reference = impulseResponseEnergy (*proc, 48000.0, 0.9);

    setPlainValue (*proc, "gain", -6.0f);
    settle (*proc, 48000.0, blockSize);
    EXPECT_NEAR (10.0 * std::log10 (impulseResponseEnergy (*proc, 48000.0, 0.9) / reference), -6.0, 0.01);

    // The gain is still at -6 dB, so the exact comparison below also shows that it does not touch
    // the dry signal.
    setPlainValue (*proc, "mix", 0.0f);
    settle (*proc, 48000.0, blockSize);
    auto signal = makeProbeSignal (48000.0);
    const auto dry = signal;
    render (*proc, signal, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < signal.getNumSamples(); ++n)
            ASSERT_EQ (signal.getSample (ch, n), dry.getSample (ch, n)) << "channel " << ch << " sample " << n;
}

TEST (AmpIRs, MonoBlocksStayMonoThroughTheMonoMixer)
{
    auto proc = makePrepared (48000.0);
    // The last argument settles the processor with one channel, matching the mono blocks that
    // follow.
    settle (*proc, 48000.0, blockSize, 1);

    juce::AudioBuffer<float> signal (1, 48000);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    render (*proc, signal, blockSize);

    EXPECT_EQ (signal.getNumChannels(), 1);
    double energy = 0.0;
    for (int n = 0; n < signal.getNumSamples(); ++n)
        energy += juce::square ((double) signal.getSample (0, n));
    // "Fender" in mono must have the same energy as in stereo: 1/64 x 96000 / 48000 = 1/32.
    EXPECT_NEAR (energy / (normalisedIREnergy * builtInRate / 48000.0), 1.0, 0.01);
}

TEST (AmpIRs, CustomChosenByAutomationChangesNothing)
{
    auto proc = makePrepared (48000.0);
    setPlainValue (*proc, "ir", 2.0f);
    int signals = 0;
    // Connected after "Bogner" is chosen, so the signal from that change is not counted.
    proc->irChanged.connect ([&signals] { ++signals; });

    setPlainValue (*proc, "ir", (float) AmpIRs::getCustomIRIndex());
    EXPECT_EQ (signals, 0);
    // The parameter now stands at 4, but with no custom response to play the processor stays on
    // the last one it had.
    EXPECT_EQ (proc->getCurrentIRIndex(), 2);
    EXPECT_EQ (proc->getCurrentIRName(), "Bogner");
    EXPECT_FALSE (hasCustomAttributes (*proc));

    // Its state keeps the choice as it is, with nothing to load.
    AmpIRs restored;
    // The new instance takes over the parameter value 4 and, finding no custom data, stays on the
    // response it started with. It does not learn of "Bogner", since the state holds just the
    // parameter.
    restored.fromXML (proc->toXML().get(), ferrox::Version (1, 3, 0), false);
    EXPECT_EQ (irIndex (restored), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (restored.getCurrentIRName(), "Fender");
}

/** Load a generated file, save, delete the file, restore elsewhere: the custom response plays as before. */
TEST (AmpIRs, CustomResponseSurvivesTheLossOfItsFile)
{
    TempFolder temp;
    const auto bytes = makeWavBytes (makeTestIR (44100.0, 2), 44100.0);
    const auto file = temp.write ("My Cab.wav", bytes);

    auto first = makePrepared (48000.0);
    int signals = 0;
    first->irChanged.connect ([&signals] { ++signals; });
    // The name argument is empty, so the displayed name comes from the file name without its
    // extension: "My Cab.wav" gives "My Cab".
    first->loadIRFromStream (std::make_unique<juce::FileInputStream> (file), {}, file, nullptr);
    // Loading also moves "ir" to "Custom", yet listeners must hear of it once and not once for
    // each step.
    EXPECT_EQ (signals, 1);
    EXPECT_EQ (irIndex (*first), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (first->getCurrentIRIndex(), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (first->getCurrentIRName(), "My Cab");
    EXPECT_EQ (first->getCurrentIRFile(), file);

    settle (*first, 48000.0, blockSize);
    auto firstRender = makeProbeSignal (48000.0);
    render (*first, firstRender, blockSize);

    const auto xml = first->toXML();
    EXPECT_EQ (xml->getStringAttribute ("ir_custom_name"), "My Cab");
    EXPECT_EQ (xml->getStringAttribute ("ir_custom_file"), file.getFullPathName());
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, xml->getStringAttribute ("ir_custom_data")));
    // The state holds the bytes of the file itself, header included, and not decoded samples. That
    // is what lets another instance decode it again.
    EXPECT_EQ (decoded.getMemoryBlock(), bytes);

    // Deleted before the restore, so the second processor has just the embedded bytes to play
    // from. The path in the state now leads nowhere.
    ASSERT_TRUE (file.deleteFile());

    auto second = makePrepared (48000.0);
    second->fromXML (xml.get(), ferrox::Version (1, 2, 0), true);
    EXPECT_EQ (irIndex (*second), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (second->getCurrentIRName(), "My Cab");
    settle (*second, 48000.0, blockSize);
    auto secondRender = makeProbeSignal (48000.0);
    render (*second, secondRender, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < firstRender.getNumSamples(); ++n)
            ASSERT_NEAR (secondRender.getSample (ch, n), firstRender.getSample (ch, n), 1.0e-6f) << "channel " << ch << " sample " << n;

    // Another rate: the convolution rebuilds the custom response from what it holds.
    second->prepareProcessing (96000.0, blockSize);
    settle (*second, 96000.0, blockSize);
    EXPECT_EQ (second->getCurrentIRIndex(), AmpIRs::getCustomIRIndex());
    EXPECT_NEAR (impulseResponseEnergy (*second, 96000.0, 0.3) / (normalisedIREnergy * 44100.0 / 96000.0), 1.0, 0.01);
    EXPECT_TRUE (second->toXML()->hasAttribute ("ir_custom_data"));

    // A built-in choice drops the custom response.
    setPlainValue (*second, "ir", 1.0f);
    EXPECT_EQ (second->getCurrentIRName(), "Marshall");
    EXPECT_FALSE (hasCustomAttributes (*second));
}

TEST (AmpIRs, ThreeChannelFilesGiveTheirFirstTwoChannels)
{
    // Channel 2 is ten times louder: were it used, the stereo pair would not match.
    auto ir = makeTestIR (48000.0, 3);
    // Half the amplitude is a quarter of the energy, 0.5 x 0.5 = 0.25, which is the ratio expected
    // at the end.
    ir.applyGain (1, 0, ir.getNumSamples(), 0.5f);
    ir.applyGain (2, 0, ir.getNumSamples(), 10.0f);
    auto proc = makePrepared (48000.0);
    proc->loadIRFromStream (streamOf (makeWavBytes (ir, 48000.0)), "Three", {}, nullptr);
    // A failed load would fall back to "Fender", and the measurement below would then say nothing
    // about this file.
    ASSERT_EQ (proc->getCurrentIRIndex(), AmpIRs::getCustomIRIndex());
    settle (*proc, 48000.0, blockSize);

    juce::AudioBuffer<float> signal (2, 24000);
    signal.clear();
    // Both channels get an impulse, so each output channel shows its own channel of the response.
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    render (*proc, signal, blockSize);

    // A response is normalised by its louder channel, so the left keeps the full energy and the right a quarter.
    double left = 0.0, right = 0.0;
    for (int n = 0; n < signal.getNumSamples(); ++n)
    {
        left += juce::square ((double) signal.getSample (0, n));
        right += juce::square ((double) signal.getSample (1, n));
    }
    EXPECT_NEAR (right / left, 0.25, 0.01);
}

namespace
{
/** A format that accepts any stream and then fails to read its samples. */
struct FailingFormat : juce::AudioFormat
{
    FailingFormat() : juce::AudioFormat ("Failing", ".fail") {}
    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    struct Reader : juce::AudioFormatReader
    {
        // The base class takes over the stream. The values describe a plausible mono file of 480
        // samples at 48 kHz, or 10 ms, so the load gets past opening and the length check and
        // fails only when samples are read.
        explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, "Failing")
        {
            sampleRate = 48000.0;
            bitsPerSample = 16;
            lengthInSamples = 480;
            numChannels = 1;
        }
        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
    };

    // Once given a stream it makes a reader whatever the bytes are, so there is no failed opening
    // for the delete flag to apply to.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (in == nullptr)
            return nullptr;
        juce::ignoreUnused (deleteStreamIfOpeningFails);
        return new Reader (in);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override { return nullptr; }
};

// Builds a state from a fresh processor with one attribute added. Setting "ir" to "Custom" through
// the parameter stores no custom data, so a test adds exactly the attributes it wants read.
std::unique_ptr<juce::XmlElement> stateWith (const juce::String& attribute, const juce::String& value, int irChoice)
{
    AmpIRs source;
    setPlainValue (source, "ir", (float) irChoice);
    auto xml = source.toXML();
    xml->setAttribute (attribute, value);
    return xml;
}
} // namespace

/** Every failure shows "Unable to load IR!" (only logged without an editor) and ends with "Fender" and no custom data. */
TEST (AmpIRs, LoadFailuresReportTheirMessageAndFallBackToFender)
{
    TempFolder temp;
    const auto textFile = temp.write ("notes.wav", juce::MemoryBlock ("just some text, not audio", 25));
    const auto wav = makeWavBytes (makeTestIR (48000.0, 1), 48000.0);
    // 30 bytes end inside the header: the RIFF part takes 12 and a plain format chunk 24 more, so
    // the format is incomplete and no samples follow.
    const auto truncatedFile = temp.write ("truncated.wav", juce::MemoryBlock (wav.getData(), 30));
    const auto missing = temp.folder.getChildFile ("missing.wav");

    // 31 s at 1 kHz: a small file, but longer than any accepted response.
    juce::AudioBuffer<float> longIR (1, 31000);
    // 31000 samples at 1000 Hz last 31 s. The low rate keeps the file small, so it is refused for
    // its duration and not for its size.
    longIR.clear();
    longIR.setSample (0, 0, 1.0f);
    const auto longFile = temp.write ("long.wav", makeWavBytes (longIR, 1000.0, 16));

    // One byte over the limit and zero-filled, with a valid WAV file copied to the front, so that
    // the size is the reason for refusal.
    juce::MemoryBlock tooManyBytes (AmpIRs::maxCustomIRBytes + 1, true);
    tooManyBytes.copyFrom (wav.getData(), 0, wav.getSize());

    struct Case
    {
        const char* what;
        std::function<void (AmpIRs&)> load;
        // Holds just the middle of the log line. A load without a file leaves the path empty,
        // which is why some messages have two spaces before "(invalid format)".
        juce::String message; // empty: nothing reported
    };
    // The lambdas capture by reference, so the files and byte blocks above have to live until the
    // loop below has run them.
    const std::vector<Case> cases {
        { "null stream", [&] (AmpIRs& p) { p.loadIRFromStream (nullptr, {}, missing, nullptr); },
          "The following IR file was not valid: " + missing.getFullPathName() + " (invalid stream)" },
        { "text file named .wav", [&] (AmpIRs& p) { p.loadIRFromStream (std::make_unique<juce::FileInputStream> (textFile), {}, textFile, nullptr); },
          "The following IR file was not valid: " + textFile.getFullPathName() + " (invalid format)" },
        { "truncated file", [&] (AmpIRs& p) { p.loadIRFromStream (std::make_unique<juce::FileInputStream> (truncatedFile), {}, truncatedFile, nullptr); },
          "The following IR file was not valid: " + truncatedFile.getFullPathName() + " (invalid format)" },
        { "too long", [&] (AmpIRs& p) { p.loadIRFromStream (std::make_unique<juce::FileInputStream> (longFile), {}, longFile, nullptr); },
          "The following IR file was not valid: " + longFile.getFullPathName() + " (invalid format)" },
        { "too many bytes", [&] (AmpIRs& p) { p.loadIRFromStream (streamOf (tooManyBytes), "Big", {}, nullptr); },
          "The following IR file was not valid:  (invalid format)" },
        { "samples unreadable", [&] (AmpIRs& p)
          {
              // With the usual formats gone, the valid WAV bytes can go only to the failing
              // format. The manager owns the format registered next, hence the plain "new".
              p.formatManager.clearFormats();
              p.formatManager.registerFormat (new FailingFormat(), true);
              p.loadIRFromStream (streamOf (wav), "Failing", {}, nullptr);
          },
          "Unable to read data from IR file: " },
        { "damaged Base64", [&] (AmpIRs& p)
          {
              auto xml = stateWith ("ir_custom_name", "Cab", AmpIRs::getCustomIRIndex());
              // "*" is not a Base64 character, so decoding itself fails. The next case has sound
              // Base64 whose bytes are not audio, so the two fail at different steps.
              xml->setAttribute ("ir_custom_data", juce::Base64::toBase64 (wav.getData(), wav.getSize()).replace ("A", "*"));
              xml->setAttribute ("ir_custom_file", textFile.getFullPathName());
              p.fromXML (xml.get(), ferrox::Version (1, 1, 4), false);
          },
          "The following IR file was not valid: " + textFile.getFullPathName() + " (invalid format)" },
        { "stored bytes not audio", [&] (AmpIRs& p)
          {
              auto xml = stateWith ("ir_custom_name", "Cab", AmpIRs::getCustomIRIndex());
              xml->setAttribute ("ir_custom_data", juce::Base64::toBase64 ("not audio", 9));
              p.fromXML (xml.get(), ferrox::Version (1, 2, 0), false);
          },
          "The following IR file was not valid:  (invalid format)" },
        { "legacy file not audio", [&] (AmpIRs& p) { p.fromXML (stateWith ("ir_file", textFile.getFullPathName(), AmpIRs::getCustomIRIndex()).get(), ferrox::Version (1, 0, 1), false); },
          "The following IR file was not valid: " + textFile.getFullPathName() + " (invalid format)" },
        { "legacy file missing", [&] (AmpIRs& p) { p.fromXML (stateWith ("ir_file", missing.getFullPathName(), AmpIRs::getCustomIRIndex()).get(), ferrox::Version (1, 1, 3), false); },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto proc = makePrepared (48000.0);
        proc->loadIRFromStream (streamOf (wav), "Before", {}, nullptr); // a custom response to lose
        // Without a custom response in place, the closing checks for "Fender" and no custom
        // attributes could pass even if the failure had reset nothing.
        ASSERT_EQ (proc->getCurrentIRIndex(), AmpIRs::getCustomIRIndex());

        // Started after the first load, so just the lines of the failing load are captured.
        CapturingLogger log;
        c.load (*proc);

        // Only the missing legacy file takes the first branch: it falls back to "Fender" like the
        // others but must not report an error.
        if (c.message.isEmpty())
            EXPECT_EQ (log.count ("ERROR MESSAGE REPORTED"), 0) << log.lines.joinIntoString ("\n");
        else
            EXPECT_TRUE (log.lines.contains (errorPrefix + c.message + ")")) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (irIndex (*proc), 0);
        EXPECT_EQ (proc->getCurrentIRIndex(), 0);
        EXPECT_EQ (proc->getCurrentIRName(), "Fender");
        EXPECT_FALSE (hasCustomAttributes (*proc));
    }
}

TEST (AmpIRs, LegacyStatesLoadTheFileTheyNameAndSayWhichInTheLog)
{
    TempFolder temp;
    const auto file = temp.write ("Old Cab.wav", makeWavBytes (makeTestIR (48000.0, 1), 48000.0));

    AmpIRs proc;
    CapturingLogger log;
    proc.fromXML (stateWith ("ir_file", file.getFullPathName(), AmpIRs::getCustomIRIndex()).get(), ferrox::Version (1, 1, 3), false);
    EXPECT_TRUE (log.lines.contains ("Loading legacy IR file: " + file.getFullPathName())) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (irIndex (proc), AmpIRs::getCustomIRIndex());
    EXPECT_EQ (proc.getCurrentIRName(), "Old Cab");
    EXPECT_EQ (proc.toXML()->getStringAttribute ("ir_custom_file"), file.getFullPathName());

    // An empty "ir_file" restores the parameters only; at 1.1.4 the attribute is no longer read.
    AmpIRs plain;
    // The stored choice 3 has to win, because an empty path means there is no file to load.
    plain.fromXML (stateWith ("ir_file", "", 3).get(), ferrox::Version (1, 0, 1), false);
    EXPECT_EQ (plain.getCurrentIRName(), "Bass");
    // The file exists and would load under an older version. "Bogner" therefore shows that the
    // version, and not the file, decided.
    plain.fromXML (stateWith ("ir_file", file.getFullPathName(), 2).get(), ferrox::Version (1, 1, 4), false);
    EXPECT_EQ (plain.getCurrentIRName(), "Bogner");
    EXPECT_FALSE (hasCustomAttributes (plain));
}

/**
    Automation on the audio thread: the response is handed over there
    without allocating, the bookkeeping and irChanged follow on the message
    thread.
*/
TEST (AmpIRs, IRChangedOffTheMessageThreadIsFinishedOnTheMessageThread)
{
    auto proc = makePrepared (48000.0);
    // Starting from a custom response means the later change must also drop its data, which is
    // checked once the message loop has run.
    proc->loadIRFromStream (streamOf (makeWavBytes (makeTestIR (48000.0, 1), 48000.0)), "Custom one", {}, nullptr);

    std::vector<bool> signalThreads;
    // Stores, for each signal, whether it arrived on the message thread. Connected after the load
    // above, so that load leaves no entry.
    proc->irChanged.connect ([&signalThreads] { signalThreads.push_back (juce::MessageManager::existsAndIsCurrentThread()); });

    auto* irParam = proc->getVTS().getParameter ("ir");
    // Hosts set parameters as 0 to 1, so with five choices index 3 becomes 0.75 and index 1
    // becomes 0.25. Converting here keeps that work out of the counted call.
    const auto bass = irParam->convertTo0to1 (3.0f);
    const auto marshall = irParam->convertTo0to1 (1.0f);
    // Starts at -1 so that a count which was not taken cannot pass for zero allocations.
    int allocations = -1;
    std::thread audioThread ([&]
    {
        // The deferred queue makes this thread's producer record on its first post.
        irParam->setValueNotifyingHost (marshall);
        allocations = countAllocations ([&] { irParam->setValueNotifyingHost (bass); });
    });
    // Joining makes the count readable here. The message loop has not run since the changes, so
    // the deferred work is still waiting when signalThreads is checked.
    audioThread.join();

    EXPECT_EQ (allocations, 0);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    EXPECT_EQ (countAllocations ([&] { proc->processAudioBlock (block); }), 0) << "handing the embedded response over";
    EXPECT_TRUE (signalThreads.empty()) << "nothing of the bookkeeping ran on the audio thread";
    // Two changes are waiting, "Marshall" and then "Bass", and the bookkeeping has to end on the
    // later one.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return proc->getCurrentIRIndex() == 3; }));
    EXPECT_EQ (proc->getCurrentIRName(), "Bass");
    EXPECT_FALSE (hasCustomAttributes (*proc));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE (signalThreads.empty());
    for (const auto onMessageThread : signalThreads)
        EXPECT_TRUE (onMessageThread);

    settle (*proc, 48000.0, blockSize);
    EXPECT_NEAR (impulseResponseEnergy (*proc, 48000.0, 0.9) / (normalisedIREnergy * builtInRate / 48000.0), 1.0, 0.01);
}

/** Factory presets carry Amp IRs in states below 1.1.4 without a file: the stored built-in choice is what plays. */
TEST (AmpIRs, FactoryPresetDesignsLoadTheirBuiltInResponse)
{
    int found = 0;
    for (const auto& design : FactoryPresetDesigns::getDesigns())
    {
        for (const auto& element : design.processors)
        {
            if (element.name != "Amp IRs")
                continue;
            ++found;
            SCOPED_TRACE (design.name);

            AmpIRs source;
            // Stays 0, "Fender", when a design has no "ir" setting, the same as a new processor.
            auto intended = 0;
            for (const auto& [id, value] : element.settings)
            {
                setPlainValue (source, id, value);
                if (id == "ir")
                    intended = (int) value;
            }
            const auto xml = source.toXML();
            // A design whose graph has no version is read as 1.0.1. Both ways must stay below
            // 1.1.4, which the next line checks, so that the legacy path is the one tested.
            const auto version = design.graphCarriesVersion ? ferrox::Version (design.version) : ferrox::Version (1, 0, 1);
            ASSERT_LT (version, ferrox::Version (1, 1, 4));

            CapturingLogger log;
            auto restored = makePrepared (48000.0);
            restored->fromXML (xml.get(), version, true);
            EXPECT_EQ (log.count ("ERROR MESSAGE REPORTED"), 0);
            EXPECT_EQ (irIndex (*restored), intended);
            EXPECT_EQ (restored->getCurrentIRIndex(), intended);
            EXPECT_EQ (restored->getCurrentIRName(), AmpIRs::getIRNames()[intended]);

            // The same response as a processor set directly.
            auto reference = makePrepared (48000.0);
            for (const auto& [id, value] : element.settings)
                setPlainValue (*reference, id, value);
            settle (*restored, 48000.0, blockSize);
            settle (*reference, 48000.0, blockSize);
            auto heard = makeProbeSignal (48000.0);
            auto expected = heard;
            render (*restored, heard, blockSize);
            render (*reference, expected, blockSize);
            // Every seventh sample of the left channel is compared, about 2058 of 14400, enough to
            // tell responses apart without testing each sample for each preset.
            for (int n = 0; n < heard.getNumSamples(); n += 7)
                ASSERT_NEAR (heard.getSample (0, n), expected.getSample (0, n), 1.0e-6f) << "sample " << n;
        }
    }
    // Guards against the loops finding nothing to check. Adding or removing an Amp IRs processor
    // in a design means updating this number.
    EXPECT_EQ (found, 17);
}

/** Loads asked for between two blocks reach the convolution with the next block; the newest one plays. */
TEST (AmpIRs, TheNewestOfSeveralLoadsBetweenBlocksPlays)
{
    const auto bytes = makeWavBytes (makeTestIR (44100.0, 1), 44100.0);
    // Settles first, then renders 9600 samples, 0.2 s at 48 kHz, after an impulse on both
    // channels. What comes back is the response that ended up playing.
    const auto impulseResponseOf = [] (AmpIRs& proc)
    {
        settle (proc, 48000.0, blockSize);
        juce::AudioBuffer<float> signal (2, 9600);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        signal.setSample (1, 0, 1.0f);
        render (proc, signal, blockSize);
        return signal;
    };
    // Returns nothing because ASSERT macros need a void function. A mismatch leaves only this
    // lambda, and the calling test goes on.
    const auto expectSame = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_NEAR (a.getSample (0, n), b.getSample (0, n), 1.0e-6f) << "sample " << n;
    };

    auto customOnly = makePrepared (48000.0);
    customOnly->loadIRFromStream (streamOf (bytes), "Cab", {}, nullptr);
    const auto custom = impulseResponseOf (*customOnly);

    auto bognerOnly = makePrepared (48000.0);
    setPlainValue (*bognerOnly, "ir", 2.0f);
    const auto bogner = impulseResponseOf (*bognerOnly);

    auto customThenBogner = makePrepared (48000.0);
    customThenBogner->loadIRFromStream (streamOf (bytes), "Cab", {}, nullptr);
    // No block is processed between the two requests, so both are pending when rendering starts
    // and the earlier custom load must not win.
    setPlainValue (*customThenBogner, "ir", 2.0f);
    expectSame (impulseResponseOf (*customThenBogner), bogner);

    auto bognerThenCustom = makePrepared (48000.0);
    // The same two requests in the opposite order, so a rule that favoured either kind of response
    // would fail one of the pair.
    setPlainValue (*bognerThenCustom, "ir", 2.0f);
    bognerThenCustom->loadIRFromStream (streamOf (bytes), "Cab", {}, nullptr);

    // The block that hands the decoded response over allocates nothing.
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    // Decoding and preparing the file must be finished before this block, leaving just the
    // handover to the audio call.
    EXPECT_EQ (countAllocations ([&] { bognerThenCustom->processAudioBlock (block); }), 0);
    expectSame (impulseResponseOf (*bognerThenCustom), custom);
}
