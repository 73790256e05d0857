/*
 * Checks how processors are created by name and how the add, replace and cable menus are built
 * from a registry of three small types. Each test fills a menu from the store, flattens it to
 * compare paths and ids, and triggers item actions by hand. The store answers an action by handing
 * a new processor to one of its callbacks, which the fixture has replaced with functions that
 * write a line of text to a shared list.
 */
#include "GraphTestProcessor.h"

using ferrox::test::CallLog;
using ferrox::test::TestProcessor;

namespace
{
/** A registry type: a processor of fixed shape named after its registry entry. */
template <int ins, int outs, ProcessorCategory type>
class ShapedProcessor : public TestProcessor
{
public:
    // The name is read when an object is constructed, so it has to be set before a factory runs;
    // makeRegistry() sees to that.
    explicit ShapedProcessor (juce::UndoManager* undoManager)
        : TestProcessor (name, log, PortTypeList::uniform (ins, PortType::Audio), PortTypeList::uniform (outs, PortType::Audio),
                         type, undoManager)
    {
    }

    // Each combination of template arguments has its own name and log. Two types with the same
    // shape and category would be one class and share a name, so a new type needs a combination
    // not yet used.
    static inline juce::String name;
    static inline CallLog log;
};

using Gain = ShapedProcessor<1, 1, ProcessorCategory::Utility>;
using Fuzz = ShapedProcessor<1, 1, ProcessorCategory::Drive>;
using Splitter = ShapedProcessor<1, 2, ProcessorCategory::Utility>;

/** Registry of three types; each factory's processor carries its entry's name. */
ProcessorRegistry makeRegistry()
{
    // These names must equal the registry keys below, since tests look a type up by its key and
    // expect the processor to carry the same name.
    Gain::name = "Clean Gain";
    Fuzz::name = "Fuzz Machine";
    Splitter::name = "Stereo Splitter";
    return { { "Clean Gain", makeStoreEntry<Gain> (ProcessorCategory::Utility, 1, 1) },
             { "Fuzz Machine", makeStoreEntry<Fuzz> (ProcessorCategory::Drive, 1, 1) },
             { "Stereo Splitter", makeStoreEntry<Splitter> (ProcessorCategory::Utility, 1, 2) } };
}

struct MenuEntry
{
    juce::String path;
    int itemID;
    bool enabled;
};

/** Every item of a menu with its sub-menu title, in display order. */
std::vector<MenuEntry> flatten (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<MenuEntry> entries;
    // This iterator stays on one level and the recursion enters the sub-menus, which is how each
    // title gets into the path: "Drive/" + "Fuzz Machine". A sub-menu adds no entry of its own.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            const auto sub = flatten (*item.subMenu, prefix + item.text + "/");
            entries.insert (entries.end(), sub.begin(), sub.end());
        }
        else
        {
            entries.push_back ({ prefix + item.text, item.itemID, item.isEnabled });
        }
    }
    return entries;
}

juce::PopupMenu::Item findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    // Passing true makes the iterator descend into sub-menus, so the plain item text is enough to
    // find an entry.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem();
    // ADD_FAILURE records the failure and carries on. FAIL() would return without a value, which a
    // function returning an item cannot do.
    ADD_FAILURE() << "no item " << text;
    return {};
}

class ProcessorStoreTest : public ::testing::Test
{
protected:
    ProcessorStoreTest()
    {
        // The callbacks take ownership, so each processor is destroyed once its line is written.
        // The replace callback gets a null processor when "Nothing" is chosen.
        store.addProcessorCallback = [this] (std::unique_ptr<BaseProcessor> p) { calls.add ("add " + p->getName()); };
        store.replaceProcessorCallback = [this] (std::unique_ptr<BaseProcessor> p, BaseProcessor* old)
        { calls.add ("replace " + old->getName() + " by " + (p != nullptr ? p->getName() : juce::String ("nothing"))); };
        store.addProcessorFromCableClickCallback = [this] (std::unique_ptr<BaseProcessor> p, const ConnectionInfo& c)
        { calls.add ("insert " + p->getName() + " at port " + juce::String (c.endPort)); };
    }

    // Members are initialised in the order declared, so the undo manager and the registry must
    // stay above the store that is built from them.
    juce::UndoManager undoManager;
    ProcessorRegistry registry = makeRegistry();
    ProcessorStore store { &undoManager, registry };
    juce::StringArray calls;
};
} // namespace

TEST_F (ProcessorStoreTest, CreatesProcessorsByTheirExactDisplayNameOnly)
{
    const auto gain = store.createProcByName ("Clean Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName(), "Clean Gain");
    EXPECT_EQ (gain->getVTS().undoManager, &undoManager);

    // Different case, an underscore for the space, a trailing space and an empty name all miss:
    // nothing is trimmed or normalised.
    for (const auto* name : { "clean gain", "Clean_Gain", "Clean Gain ", "" })
        EXPECT_EQ (store.createProcByName (name), nullptr) << name;
    // A failed lookup must not leave a new entry behind, as operator[] on a map would.
    EXPECT_EQ (registry.size(), 3u);
}

TEST_F (ProcessorStoreTest, TheAddMenuListsEveryTypeByCategoryWithConsecutiveIds)
{
    juce::PopupMenu menu;
    // The counter is passed in and updated: each item takes the next number, so 0 gives ids 1 to 3
    // and ends at 3, ready for further items.
    auto menuID = 0;
    createProcListUnfiltered (store, menu, menuID);

    const auto entries = flatten (menu);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].path, "Drive/Fuzz Machine");
    EXPECT_EQ (entries[1].path, "Utility/Clean Gain");
    EXPECT_EQ (entries[2].path, "Utility/Stereo Splitter");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (entries[(size_t) i].itemID, i + 1);
    EXPECT_EQ (menuID, 3);

    findItem (menu, "Stereo Splitter").action();
    EXPECT_EQ (calls, juce::StringArray { "add Stereo Splitter" });
}

TEST_F (ProcessorStoreTest, TheReplaceMenuOffersTypesOfTheSameShapeLedByNothing)
{
    auto gain = store.createProcByName ("Clean Gain");
    juce::PopupMenu menu;
    auto menuID = 100;
    store.createProcReplaceList (menu, menuID, gain.get());

    // Utility holds only the processor's own type, disabled, so it is dropped;
    // the disabled item still took its id.
    const auto entries = flatten (menu);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].path, "Nothing");
    EXPECT_EQ (entries[0].itemID, 101);
    EXPECT_EQ (entries[1].path, "Drive/Fuzz Machine");
    EXPECT_EQ (entries[1].itemID, 102);
    // Starting from 100, "Nothing" takes 101, "Fuzz Machine" 102 and the disabled "Clean Gain"
    // 103. "Stereo Splitter" has two outputs, does not fit and takes no id.
    EXPECT_EQ (menuID, 103);

    findItem (menu, "Nothing").action();
    findItem (menu, "Fuzz Machine").action();
    EXPECT_EQ (calls, (juce::StringArray { "replace Clean Gain by nothing", "replace Clean Gain by Fuzz Machine" }));
}

TEST_F (ProcessorStoreTest, OnlyOneInOneOutProcessorsCanBeReplacedByNothing)
{
    auto splitter = store.createProcByName ("Stereo Splitter");
    juce::PopupMenu menu;
    auto menuID = 0;
    store.createProcReplaceList (menu, menuID, splitter.get());

    EXPECT_TRUE (flatten (menu).empty());
    // The splitter is the one type with this shape, so its own disabled item uses id 1 and its
    // category is then dropped. "Nothing" is not offered, as one input cannot simply be passed on
    // to two outputs.
    EXPECT_EQ (menuID, 1);
}

TEST_F (ProcessorStoreTest, TheCableMenuOffersOneInOneOutTypesAndInsertsIntoTheCable)
{
    // The ends can be null because the test's callback reads just the end port, which is 1 to tell
    // it from the default-looking 0.
    ConnectionInfo cable { nullptr, 0, nullptr, 1 };
    juce::PopupMenu menu;
    auto menuID = 0;
    store.createProcFromCableClickList (menu, menuID, &cable);

    const auto entries = flatten (menu);
    // The splitter is left out for its second output, and unlike the replace menu this one has no
    // "Nothing" entry.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[1].path, "Utility/Clean Gain");

    findItem (menu, "Clean Gain").action();
    EXPECT_EQ (calls, juce::StringArray { "insert Clean Gain at port 1" });
}
