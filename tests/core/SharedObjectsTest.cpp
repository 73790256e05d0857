#include <gtest/gtest.h>
#include <thrum/core/GlobalPluginSettings.h>
#include <thrum/core/LNFAllocator.h>
#include <thrum/core/SharedObjects.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** Look-and-feel stand-ins that count their lives. */
template <int Id>
struct CountingLNF : juce::LookAndFeel_V4
{
    CountingLNF() { ++constructed; }
    ~CountingLNF() override { ++destroyed; }
    static inline int constructed = 0;
    static inline int destroyed = 0;
};

using EditorLNF = CountingLNF<0>;
using KnobLNF = CountingLNF<1>;

/**
    Many threads ask at once while nobody else holds the object: all must get
    the same one. Holders are handed back to the message thread, which lets go
    last (the allocator's destruction belongs there).
*/
template <typename T>
void expectOneObjectPerProcess (std::shared_ptr<T> (*getShared)())
{
    constexpr int numRounds = 20;
    constexpr int numThreads = 12;

    for (int round = 0; round < numRounds; ++round)
    {
        std::vector<std::shared_ptr<T>> holders (numThreads);
        std::atomic<bool> start { false };
        std::vector<std::thread> threads;

        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([&, i]
                                  {
                                      while (! start.load())
                                          std::this_thread::yield();
                                      holders[(size_t) i] = getShared();
                                  });

        start = true;
        for (auto& t : threads)
            t.join();

        for (const auto& holder : holders)
            ASSERT_EQ (holder, holders.front()) << "round " << round;

        // Once the last holder lets go, the next request creates a new object.
        std::weak_ptr<T> released = holders.front();
        holders.clear();
        EXPECT_TRUE (released.expired());

        auto fresh = getShared();
        EXPECT_EQ (fresh.use_count(), 1);
    }
}
} // namespace

TEST (SharedObjects, ConcurrentRequestsShareOnePluginSettings)
{
    expectOneObjectPerProcess (&ferrox::getSharedPluginSettings);
}

TEST (SharedObjects, ConcurrentRequestsShareOneLNFAllocator)
{
    expectOneObjectPerProcess (&ferrox::getSharedLNFAllocator);
}

TEST (SharedObjects, InstancesShareSettingsUntilTheLastLetsGo)
{
    auto first = ferrox::getSharedPluginSettings();
    auto second = ferrox::getSharedPluginSettings();
    ASSERT_EQ (first, second);

    // A setting added through one handle is seen through the other.
    first->addProperties ({ { "port_tooltips", false } });
    EXPECT_FALSE (second->getProperty<bool> ("port_tooltips"));
    second->setProperty ("port_tooltips", true);
    EXPECT_TRUE (first->getProperty<bool> ("port_tooltips"));

    first.reset();
    second.reset();
    auto third = ferrox::getSharedPluginSettings();
    EXPECT_FALSE (third->getProperty<bool> ("port_tooltips"));
}

TEST (LNFAllocator, OneObjectPerTypeForTheAllocatorsLifetime)
{
    const auto constructedBefore = EditorLNF::constructed;
    auto allocator = ferrox::getSharedLNFAllocator();

    auto* editorLnf = allocator->getLookAndFeel<EditorLNF>();
    EXPECT_EQ (allocator->getLookAndFeel<EditorLNF>(), editorLnf);
    EXPECT_EQ (ferrox::getSharedLNFAllocator()->getLookAndFeel<EditorLNF>(), editorLnf);
    EXPECT_NE (static_cast<juce::LookAndFeel*> (allocator->getLookAndFeel<KnobLNF>()), static_cast<juce::LookAndFeel*> (editorLnf));
    EXPECT_EQ (EditorLNF::constructed, constructedBefore + 1);

    const auto destroyedBefore = EditorLNF::destroyed;
    allocator.reset();
    EXPECT_EQ (EditorLNF::destroyed, destroyedBefore + 1);

    // A new allocator builds its look-and-feels again on demand.
    allocator = ferrox::getSharedLNFAllocator();
    allocator->getLookAndFeel<EditorLNF>();
    EXPECT_EQ (EditorLNF::constructed, constructedBefore + 2);
}

TEST (LNFAllocator, DestructionPutsTheDesktopBackOnJucesDefault)
{
    auto& desktop = juce::Desktop::getInstance();

    // Whatever the desktop default was, JUCE's own one is in force afterwards,
    // so no top-level window is left on an object of the allocator.
    juce::LookAndFeel_V4 hostDefault;
    for (const bool defaultFromAllocator : { false, true })
    {
        desktop.setDefaultLookAndFeel (&hostDefault);
        {
            auto allocator = ferrox::getSharedLNFAllocator();
            auto* editorLnf = allocator->getLookAndFeel<EditorLNF>();
            if (defaultFromAllocator)
                desktop.setDefaultLookAndFeel (editorLnf);
        }

        auto& current = desktop.getDefaultLookAndFeel();
        EXPECT_NE (&current, &hostDefault) << defaultFromAllocator;
        EXPECT_EQ (dynamic_cast<EditorLNF*> (&current), nullptr) << defaultFromAllocator;
    }

    desktop.setDefaultLookAndFeel (nullptr);
}

TEST (LNFAllocator, AnAllocatorThatMadeNothingLeavesTheDesktopAlone)
{
    // An instance that never showed an editor: none of the allocator's objects
    // can be in use, so the host's default stays.
    auto& desktop = juce::Desktop::getInstance();
    juce::LookAndFeel_V4 hostDefault;
    desktop.setDefaultLookAndFeel (&hostDefault);
    ferrox::getSharedLNFAllocator().reset();
    EXPECT_EQ (&desktop.getDefaultLookAndFeel(), &hostDefault);
    desktop.setDefaultLookAndFeel (nullptr);
}
