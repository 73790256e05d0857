/*
 * Checks that a shared setting switches level metering on and off for a whole graph, with one
 * processor wired between input and output. Writing the setting logs a line at once, but the
 * processors' metering flags follow only when the next block runs, so the tests run a block before
 * they expect the new state.
 */
#include "GraphTestProcessor.h"

#include <thrum/core/SharedObjects.h>

namespace
{
/** Keeps every line written to the log while it is the current logger. */
struct RecordingLogger : juce::Logger
{
    // The current logger is global, so just one of these can be active at a time; the destructor
    // clears it before the object goes.
    RecordingLogger() { juce::Logger::setCurrentLogger (this); }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

class PortMagnitudesTest : public ferrox::test::GraphTest
{
protected:
    PortMagnitudesTest()
    {
        effect = add ("Effect");
        effect->readOnly = true;
        connect (&chain.getInputProcessor(), 0, effect, 0);
        connect (effect, 0, &chain.getOutputProcessor(), 0);
    }

    ferrox::test::TestProcessor* effect = nullptr;
    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
};
} // namespace

TEST_F (PortMagnitudesTest, MeteringIsOnByDefaultAndMeasuresEveryReachedInput)
{
    EXPECT_TRUE (settings->getProperty<bool> (ProcessorChainPortMagnitudesHelper::cableVizSettingID));
    EXPECT_TRUE (effect->isPortMagnitudesOn());
    EXPECT_TRUE (chain.getOutputProcessor().isPortMagnitudesOn());

    runBlock();
    EXPECT_GT (effect->getInputLevelDB (0), -100.0f);
    EXPECT_GT (chain.getOutputProcessor().getInputLevelDB (0), -100.0f);
}

TEST_F (PortMagnitudesTest, TurningTheSettingOffStopsMeteringFromTheNextBlockOn)
{
    RecordingLogger logger;
    settings->setProperty (ProcessorChainPortMagnitudesHelper::cableVizSettingID, false);
    EXPECT_TRUE (logger.lines.contains ("Turning cable visualization: OFF"));

    // Nothing changes before the audio thread's next block.
    EXPECT_TRUE (effect->isPortMagnitudesOn());

    runBlock();
    EXPECT_FALSE (effect->isPortMagnitudesOn());
    EXPECT_FALSE (chain.getInputProcessor().isPortMagnitudesOn());
    // -100 dB is the level read while metering is off; a higher one means that the input was
    // measured.
    EXPECT_EQ (effect->getInputLevelDB (0), -100.0f);
    EXPECT_EQ (chain.getOutputProcessor().getInputLevelDB (0), -100.0f);

    // A processor added now joins with metering off.
    auto* late = add ("Late");
    EXPECT_FALSE (late->isPortMagnitudesOn());

    settings->setProperty (ProcessorChainPortMagnitudesHelper::cableVizSettingID, true);
    EXPECT_TRUE (logger.lines.contains ("Turning cable visualization: ON"));
    runBlock();
    EXPECT_TRUE (late->isPortMagnitudesOn());
    EXPECT_GT (effect->getInputLevelDB (0), -100.0f);
}

TEST_F (PortMagnitudesTest, OtherSettingsLeaveTheGraphAndTheLogAlone)
{
    // The key is registered first, since a write to an unknown key is ignored and would prove
    // nothing.
    settings->addProperties ({ { "some_other_setting", 1.0 } });
    RecordingLogger logger;
    settings->setProperty ("some_other_setting", 2.0);
    runBlock();

    EXPECT_TRUE (logger.lines.isEmpty());
    EXPECT_TRUE (effect->isPortMagnitudesOn());
}
