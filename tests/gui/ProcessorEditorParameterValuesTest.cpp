// Opening and closing the editor must leave every processor's settings as
// they were, for every registered type: its boxes and switches are filled and
// bound to their parameters while the editor is built, and nothing that
// building queues may write a value back afterwards. The editor is opened as
// hosts open it: on the message thread, and (as JUCE's VST3 wrapper does on
// Linux) from the host's own thread holding the message-manager lock, with the
// message thread running its loop; then the host's thread may set parameters
// at once, before any queued update has been delivered.
#include <thrum/plugin/ThrumPlugin.h>

#include <support/MessageLoop.h>
#include <support/RegisteredTypes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** What a choice or a switch is set to: neither its default nor its first entry, unless it has only two. */
int chosenIndex (int numEntries, int defaultIndex)
{
    if (numEntries <= 2)
        return 1 - defaultIndex;
    return defaultIndex == numEntries - 1 ? numEntries - 2 : numEntries - 1;
}

/** Every ranged parameter's normalised value, with the choices and switches moved to their chosen entries. */
struct Values
{
    std::vector<float> normalised;

    static Values defaults (BaseProcessor& processor)
    {
        Values values;
        for (auto* parameter : ranged (processor))
            values.normalised.push_back (parameter->getDefaultValue());
        return values;
    }

    static Values chosen (BaseProcessor& processor)
    {
        Values values;
        for (auto* parameter : ranged (processor))
        {
            auto value = parameter->getDefaultValue();
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
                value = choice->convertTo0to1 ((float) chosenIndex (choice->choices.size(), (int) choice->convertFrom0to1 (value)));
            else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
                value = value >= 0.5f ? 0.0f : 1.0f;
            values.normalised.push_back (value);
        }
        return values;
    }

    static Values of (BaseProcessor& processor)
    {
        Values values;
        for (auto* parameter : ranged (processor))
            values.normalised.push_back (parameter->getValue());
        return values;
    }

    /** Sets them as a host does. */
    void applyTo (BaseProcessor& processor) const
    {
        const auto parameters = ranged (processor);
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (normalised[i]);
    }

    static std::vector<juce::RangedAudioParameter*> ranged (BaseProcessor& processor)
    {
        std::vector<juce::RangedAudioParameter*> parameters;
        for (auto* parameter : processor.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                parameters.push_back (r);
        return parameters;
    }
};

void expectValues (BaseProcessor& processor, const Values& expected, const char* what)
{
    const auto parameters = Values::ranged (processor);
    const auto actual = Values::of (processor);
    for (size_t i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (actual.normalised[i], expected.normalised[i], 1.0e-6f)
            << what << ": " << parameters[i]->getParameterID() << " is \"" << parameters[i]->getText (actual.normalised[i], 64)
            << "\", expected \"" << parameters[i]->getText (expected.normalised[i], 64) << '"';
}

/** Runs the job on a thread of its own holding the message-manager lock, while this (the message) thread runs its loop. */
void onHostThread (const std::function<void()>& job)
{
    std::atomic<bool> done { false };
    std::thread host ([&]
                      {
                          {
                              const juce::MessageManagerLock lock;
                              job();
                          }
                          done = true;
                      });
    ferrox::test::runMessageLoopUntil ([&] { return done.load(); }, 60000);
    host.join();
}

/** Long enough for everything the editor queued to be delivered. */
void runMessageLoopAWhile()
{
    ferrox::test::runMessageLoopUntil ([] { return false; }, 50);
}

enum class Opening
{
    onTheMessageThread,
    fromTheHostThread,
    fromTheHostThreadWhichThenSetsValues,
};

class ProcessorEditorValues : public ::testing::TestWithParam<std::string>
{
protected:
    BaseProcessor* add()
    {
        auto processor = plugin.getProcChain().getProcStore().createProcByName (GetParam());
        EXPECT_NE (processor, nullptr);
        if (processor == nullptr)
            return nullptr;
        auto* added = processor.get();
        plugin.getProcChain().getProcStore().addProcessorCallback (std::move (processor));
        return added;
    }

    Thrum plugin;
};
} // namespace

TEST_P (ProcessorEditorValues, OpeningAndClosingTheEditorKeepsEveryChoiceAndSwitch)
{
    // One instance with its choices and switches moved off their defaults and
    // first entries, one fresh instance at its defaults, on the same board.
    auto* moved = add();
    auto* fresh = add();
    ASSERT_NE (moved, nullptr);
    ASSERT_NE (fresh, nullptr);
    const auto defaults = Values::defaults (*fresh);
    const auto chosen = Values::chosen (*moved);

    for (const auto opening : { Opening::onTheMessageThread, Opening::fromTheHostThread, Opening::fromTheHostThreadWhichThenSetsValues })
    {
        SCOPED_TRACE (opening == Opening::onTheMessageThread  ? "opened on the message thread"
                      : opening == Opening::fromTheHostThread ? "opened from the host's thread"
                                                              : "opened from the host's thread, which then swaps the values");
        chosen.applyTo (*moved);
        defaults.applyTo (*fresh);
        runMessageLoopAWhile();
        expectValues (*moved, chosen, "before opening");
        expectValues (*fresh, defaults, "before opening");

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const auto open = [&] { editor.reset (plugin.createEditorIfNeeded()); };
        if (opening == Opening::onTheMessageThread)
            open();
        else
            onHostThread ([&]
                          {
                              open();
                              if (opening == Opening::fromTheHostThreadWhichThenSetsValues)
                              {
                                  defaults.applyTo (*moved);
                                  chosen.applyTo (*fresh);
                              }
                          });
        ASSERT_NE (editor, nullptr);
        runMessageLoopAWhile();
        editor.reset();
        runMessageLoopAWhile();

        const auto swapped = opening == Opening::fromTheHostThreadWhichThenSetsValues;
        expectValues (*moved, swapped ? defaults : chosen, "the instance with values chosen");
        expectValues (*fresh, swapped ? chosen : defaults, "the fresh instance");
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRegisteredType, ProcessorEditorValues, ::testing::ValuesIn (ferrox::test::registeredNames()), ferrox::test::registeredTypeTestName);
