/*
 * Holds a hand-written table of processor types and checks the global registry, the store and the
 * add menu against it. One test checks the table alone, by totals, so that the others can lean on
 * it. The registry walk goes from each entry to its row through findRow, then builds a processor
 * and compares that with the row too; a second test goes the other way, from rows to the registry.
 * The last two go through ProcessorStore, by name and by menu. A change to the set of types has to
 * be carried into the rows, the totals and, for a utility, the literal name lists.
 */
#include <thrum/processors/ProcessorRegistry.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Rows fill these fields by position. The two port counts are both int, so swapping them still
// compiles; the shape totals and the registry walk are what notice it.
struct TypeRow
{
    // The key for findRow and for the registry lookup, so it has to match the registered name
    // exactly, spaces and full stops included.
    const char* name;
    ProcessorCategory category;
    // Zero is a valid count: "MIDI Modulator" has no input port, only one output.
    int numInputs;
    // Zero here marks a type that only takes a signal in, such as "Tuner" with 1 and 0.
    int numOutputs;
};

/** Every processor type the board offers: name, category and port counts. */
const TypeRow allTypes[] = {
    { "Amp IRs", ProcessorCategory::Tone, 1, 1 },
    { "Bass Cleaner", ProcessorCategory::Tone, 1, 1 },
    { "Zuro Vova", ProcessorCategory::Drive, 1, 1 },
    { "Bassman Tone", ProcessorCategory::Tone, 1, 1 },
    { "Baxandall EQ", ProcessorCategory::Tone, 1, 1 },
    { "Rarive Devar", ProcessorCategory::Drive, 1, 1 },
    { "Blonde Tone", ProcessorCategory::Tone, 1, 1 },
    { "Blue-PG", ProcessorCategory::Tone, 2, 2 },
    { "Vezuvoze Rude", ProcessorCategory::Drive, 1, 1 },
    { "Brindle", ProcessorCategory::Drive, 1, 1 },
    { "Vavezud", ProcessorCategory::Drive, 1, 1 },
    { "Chorus", ProcessorCategory::Modulation, 2, 2 },
    { "Clean Gain", ProcessorCategory::Utility, 1, 1 },
    { "Compressor", ProcessorCategory::Other, 2, 2 },
    { "Crying Child", ProcessorCategory::Other, 2, 2 },
    { "DC Bias", ProcessorCategory::Utility, 1, 1 },
    { "DC Blocker", ProcessorCategory::Utility, 1, 1 },
    { "DM Amp", ProcessorCategory::Drive, 1, 1 },
    { "Delay", ProcessorCategory::Other, 1, 1 },
    { "Diode Clipper", ProcessorCategory::Drive, 1, 1 },
    { "Diode Rectifier", ProcessorCategory::Drive, 1, 1 },
    { "Dirty Tube", ProcessorCategory::Drive, 1, 1 },
    { "Distortion Plus", ProcessorCategory::Drive, 1, 1 },
    { "Envelope Filter", ProcessorCategory::Other, 2, 2 },
    { "Flanger", ProcessorCategory::Modulation, 2, 2 },
    { "Flapjack", ProcessorCategory::Drive, 1, 1 },
    { "Frequency Splitter", ProcessorCategory::Utility, 1, 3 },
    { "Fuzz Machine", ProcessorCategory::Drive, 1, 1 },
    { "Gate", ProcessorCategory::Other, 1, 1 },
    { "Graphic EQ", ProcessorCategory::Tone, 1, 1 },
    { "High Cut", ProcessorCategory::Tone, 1, 1 },
    { "Hollis", ProcessorCategory::Drive, 1, 1 },
    { "Hysteresis", ProcessorCategory::Drive, 1, 1 },
    { "Dediri D", ProcessorCategory::Drive, 1, 1 },
    { "Zode Vuzi Duzur", ProcessorCategory::Drive, 1, 1 },
    { "Devi Vezo Zivu", ProcessorCategory::Tone, 1, 1 },
    { "Krusher", ProcessorCategory::Other, 1, 1 },
    { "Ladder Filter", ProcessorCategory::Tone, 1, 1 },
    { "Laser Trem", ProcessorCategory::Modulation, 1, 1 },
    { "Level Detective", ProcessorCategory::Other, 1, 1 },
    { "LoFi IRs", ProcessorCategory::Tone, 1, 1 },
    { "Lotar Filter", ProcessorCategory::Tone, 2, 3 },
    { "MIDI Modulator", ProcessorCategory::Modulation, 0, 1 },
    { "Ridir Ozod", ProcessorCategory::Drive, 1, 1 },
    { "Mixer", ProcessorCategory::Utility, 4, 1 },
    { "Mouse Drive", ProcessorCategory::Drive, 1, 1 },
    { "Muff Clipper", ProcessorCategory::Drive, 1, 1 },
    { "Muff Drive", ProcessorCategory::Drive, 1, 1 },
    { "Muff Tone", ProcessorCategory::Tone, 1, 1 },
    { "VU Rurudo", ProcessorCategory::Drive, 2, 2 },
    { "Octaver", ProcessorCategory::Other, 1, 1 },
    { "Zizo Vade", ProcessorCategory::Other, 1, 2 },
    { "Opto Detector", ProcessorCategory::Other, 1, 1 },
    { "Dozu Zodiv", ProcessorCategory::Modulation, 2, 2 },
    { "Oscilloscope", ProcessorCategory::Utility, 1, 0 },
    { "Dedozid Ozore", ProcessorCategory::Drive, 2, 2 },
    { "Panner", ProcessorCategory::Modulation, 2, 2 },
    { "Param Modulator", ProcessorCategory::Modulation, 0, 1 },
    { "Phaser4", ProcessorCategory::Modulation, 2, 2 },
    { "Phaser8", ProcessorCategory::Modulation, 2, 3 },
    { "Poly Octave", ProcessorCategory::Other, 1, 4 },
    { "Poly-M", ProcessorCategory::Tone, 2, 3 },
    { "RAM Filter", ProcessorCategory::Tone, 2, 2 },
    { "DEDU", ProcessorCategory::Drive, 1, 1 },
    { "Range Booster", ProcessorCategory::Drive, 1, 1 },
    { "Rotary", ProcessorCategory::Modulation, 2, 2 },
    { "SV-SVF", ProcessorCategory::Tone, 2, 3 },
    { "SVF", ProcessorCategory::Tone, 1, 1 },
    { "Scanner Vibrato", ProcessorCategory::Modulation, 2, 2 },
    { "Shimmer Reverb", ProcessorCategory::Other, 1, 1 },
    { "Smooth Reverb", ProcessorCategory::Other, 1, 1 },
    { "Solo-Vibe", ProcessorCategory::Modulation, 2, 2 },
    { "Spring Reverb", ProcessorCategory::Other, 1, 1 },
    { "Stereo Merger", ProcessorCategory::Utility, 2, 1 },
    { "Stereo Splitter", ProcessorCategory::Utility, 1, 2 },
    { "Derivuv Ovud", ProcessorCategory::Drive, 1, 1 },
    { "Reroriz Uva", ProcessorCategory::Drive, 1, 1 },
    { "TS-Tone", ProcessorCategory::Tone, 1, 1 },
    { "Tone King", ProcessorCategory::Drive, 1, 1 },
    { "Trainer Rev.", ProcessorCategory::Drive, 1, 1 },
    { "Trainer Tone", ProcessorCategory::Tone, 1, 1 },
    { "Treble Booster", ProcessorCategory::Tone, 1, 1 },
    { "Tremolo", ProcessorCategory::Modulation, 2, 2 },
    { "Reruzor Ovada", ProcessorCategory::Drive, 1, 1 },
    { "Trumble Tone", ProcessorCategory::Tone, 1, 1 },
    { "Tube Screamer", ProcessorCategory::Drive, 1, 1 },
    { "Tuner", ProcessorCategory::Utility, 1, 0 },
    { "Tweed", ProcessorCategory::Drive, 1, 1 },
    { "Vogue Ladder", ProcessorCategory::Tone, 2, 3 },
    { "Warp", ProcessorCategory::Drive, 1, 1 },
    { "Rirovuzur Izuvi", ProcessorCategory::Drive, 1, 1 },
    { "Zudirodav Tone", ProcessorCategory::Tone, 1, 1 },
    { "Zudirodav Trem.", ProcessorCategory::Modulation, 2, 2 },
    { "Waveshaper", ProcessorCategory::Drive, 1, 1 },
    { "Yen Drive", ProcessorCategory::Drive, 1, 1 },};

// Linear search by exact, case-sensitive name. The result points into the static table, so it
// stays valid for the whole run and must not be deleted; a name without a row gives nullptr, which
// callers have to check before reading a field.
const TypeRow* findRow (const juce::String& name)
{
    // Iterating by reference matters: with a copy, the returned address would point at a loop
    // variable that is already gone.
    for (const auto& row : allTypes)
        if (name == row.name)
            return &row;
    return nullptr;
}
} // namespace

TEST (ProcessorRegistryTest, TheTypeTableHoldsNinetyFiveTypesInFiveCategories)
{
    // Both maps count through operator[], which starts a new key at 0, so a category or shape
    // without rows reads as 0 and fails its check instead of throwing.
    std::map<ProcessorCategory, int> perCategory;
    std::map<std::pair<int, int>, int> perShape;
    std::set<std::string> names;
    for (const auto& row : allTypes)
    {
        ++perCategory[row.category];
        ++perShape[{ row.numInputs, row.numOutputs }];
        names.insert (row.name);
    }
    // The set drops repeated names, so this counts distinct ones. The category totals below count
    // rows: 35 + 23 + 14 + 9 + 14 = 95. Together they expose a duplicate: a row entered twice
    // leaves 95 names but pushes its category one too high.
    EXPECT_EQ (names.size(), 95u);
    EXPECT_EQ (perCategory[ProcessorCategory::Drive], 35);
    EXPECT_EQ (perCategory[ProcessorCategory::Tone], 23);
    EXPECT_EQ (perCategory[ProcessorCategory::Modulation], 14);
    EXPECT_EQ (perCategory[ProcessorCategory::Utility], 9);
    EXPECT_EQ (perCategory[ProcessorCategory::Other], 14);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The three shapes checked cover 63 + 17 + 5 = 85 rows; the other ten, such as 4 in and 1 out
    // for "Mixer", have no total here.
    EXPECT_EQ ((perShape[{ 1, 1 }]), 63);
    EXPECT_EQ ((perShape[{ 2, 2 }]), 17);
    EXPECT_EQ ((perShape[{ 2, 3 }]), 5);
}

// Checks only what is registered; a row whose type is absent from the registry goes unnoticed here
// and is left to the next test.
TEST (ProcessorRegistryTest, EntriesWalkInByteOrderAndMatchTheirRows)
{
    const auto& registry = getProcessorRegistry();
    juce::UndoManager undoManager;
    // Starts out empty, which sorts before any non-empty name, so the first entry passes the order
    // check.
    std::string previous;
    for (const auto& [name, entry] : registry)
    {
        const auto bytes = name.toStdString();
        // Strict comparison of the raw bytes, so equal neighbours fail as well. Capitals come
        // before small letters: "DC Blocker" precedes "Delay" because 'C' is less than 'e'.
        EXPECT_LT (previous, bytes) << "byte order";
        previous = bytes;

        const auto* row = findRow (name);
        // An assertion rather than an expectation, since the lines below dereference row. An
        // unlisted name therefore ends the whole walk, and later entries are not checked in that
        // run.
        ASSERT_NE (row, nullptr) << name;
        EXPECT_EQ (entry.category, row->category) << name;
        EXPECT_EQ (entry.numInputs, row->numInputs) << name;
        EXPECT_EQ (entry.numOutputs, row->numOutputs) << name;

        // The entry's figures are declared apart from the processor's own, so a real instance is
        // built and held to the same row; entry and instance can then not drift apart unnoticed.
        // The undo manager is declared outside the loop and outlives every processor made in it.
        const auto processor = entry.factory (&undoManager);
        ASSERT_NE (processor, nullptr) << name;
        EXPECT_EQ (processor->getName(), name);
        EXPECT_EQ (processor->getCategory(), row->category) << name;
        EXPECT_EQ (processor->getNumInputs(), row->numInputs) << name;
        EXPECT_EQ (processor->getNumOutputs(), row->numOutputs) << name;
    }
}

// Missing types are reported, not failed, unless they are among the utilities named below.
TEST (ProcessorRegistryTest, ListsTheTypesStillMissing)
{
    const auto& registry = getProcessorRegistry();
    juce::StringArray missing;
    for (const auto& row : allTypes)
        if (registry.find (row.name) == registry.end())
            missing.add (row.name);

    // Holds only if every registered name has a row. With 90 registered and listed, 5 are missing
    // and the sum is 95; one more registered under an unlisted or misspelt name makes it 96.
    EXPECT_EQ ((int) registry.size() + missing.size(), 95);
    for (const auto* utility : { "Clean Gain", "DC Bias", "DC Blocker", "Frequency Splitter", "Mixer",
                                 "Oscilloscope", "Stereo Merger", "Stereo Splitter", "Tuner" })
        EXPECT_FALSE (missing.contains (utility)) << utility;

    // Printed on a passing run too, as the list is information and not a failure message.
    std::cout << "Processor types not yet in the registry (" << missing.size() << "): "
              << missing.joinIntoString (", ") << std::endl;
}

TEST (ProcessorRegistryTest, StoreCreatesOnlyByTheExactName)
{
    juce::UndoManager undoManager;
    // The store is given the undo manager's address, so the manager is declared first and
    // destroyed last.
    ProcessorStore store (&undoManager, getProcessorRegistry());
    const auto gain = store.createProcByName ("Clean Gain");
    // Stops the test on null, because the next line calls through the pointer.
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName(), "Clean Gain");
    // Near misses in case, separator and trailing space must all give null: the lookup neither
    // trims nor normalises. Expectations let the loop try the remaining names after one fails.
    for (const auto* near : { "clean gain", "Clean_Gain", "Clean Gain ", "" })
        EXPECT_EQ (store.createProcByName (near), nullptr) << near;
}

TEST (ProcessorRegistryTest, UtilityMenuListsItsTypesInByteOrder)
{
    juce::UndoManager undoManager;
    ProcessorStore store (&undoManager, getProcessorRegistry());
    juce::PopupMenu menu;
    int menuID = 0;
    // The menu has to be filled before the iterators below walk it.
    createProcListUnfiltered (store, menu, menuID);

    // Collected in the order the submenu shows them. The outer iterator stays on the top level, so
    // the inner one has to open the submenu; without a "Utility" submenu the list stays empty and
    // the comparison fails.
    juce::StringArray utilityItems;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Utility" && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                utilityItems.add (sub.getItem().text);

    // Array equality depends on order and length, so a misplaced, extra or absent utility fails.
    // The parentheses again shield the commas from the macro.
    EXPECT_EQ (utilityItems, (juce::StringArray { "Clean Gain", "DC Bias", "DC Blocker", "Frequency Splitter", "Mixer",
                                                  "Oscilloscope", "Stereo Merger", "Stereo Splitter", "Tuner" }));
}
