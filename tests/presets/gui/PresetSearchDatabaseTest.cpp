#include <thrum/presets/gui/PresetSearchDatabase.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
/** A window's index: weights {1.0, 0.9, 1.0, 0.5}. */
struct Preset
{
    int key;
    const char* name;
    const char* vendor;
    const char* category;
};

PresetSearchDatabase makeIndex (std::initializer_list<Preset> presets)
{
    PresetSearchDatabase index;
    index.resetEntries (presets.size());
    index.setWeights ({ 1.0f, 0.9f, 1.0f, 0.5f });
    for (const auto& preset : presets)
        index.addEntry (preset.key, preset.name, preset.vendor, preset.category);
    index.prepareForSearch();
    return index;
}
} // namespace

TEST (PresetSearchSimilarity, ScoresTokenAgainstWord)
{
    struct Case
    {
        const char* token;
        const char* word;
        float expected;
    };
    const Case cases[] = {
        { "drive", "drive", 1.0f },                                     // equal
        { "dri", "drive", 1.0f / (0.02f * 2 + 1) },                     // short token at the start
        { "ive", "drive", 1.0f / (0.02f * 2 + 1 + 0.02f) },             // short token at the end
        { "riv", "drive", 1.0f / (0.02f * 2 + 1 + 0.06f) },             // short token inside
        { "xyz", "drive", 0.0f },                                       // not inside
        { "drive", "dri", 0.0f },                                       // n < L - 1 but n <= 3 must be inside: "dri" is, see below
        { "drvie", "drive", 1.0f - (2.0f * 4.0f / 4.5f * 4.0f / 4.125f) / 5.0f }, // swapped letters
        { "screamer", "scr", 0.0f },                                    // n + 8 >= L, but pair test: see table below
        { "tubes", "tube", 1.0f - (1.0f * 4.0f / (0.25f * 4 + 4)) / 4.0f }, // one letter more
        { "amplifiers", "amp", 0.0f },                                  // 3 + 8 >= 10, pairs ok, but L - n = 7: inside at 0
        { "fuz", "fuzzmachine", 1.0f / (0.02f * 8 + 1) },               // short token, long word
        { "machine", "fuzzmachine", 0.0f },                             // long word (n > L + 3): inside at the end
    };
    // Rows whose value depends on a rule worth spelling out are fixed here.
    const auto dri = 1.0f / (0.02f * 2 + 1) * 0.6f;               // "dri" inside "drive", n < 4
    const auto scr = 1.0f / (0.02f * 5 + 1) * 0.6f;               // "scr" at the start of "screamer"
    const auto amp = 1.0f / (0.02f * 7 + 1) * 0.6f;               // "amp" at the start of "amplifiers"
    const auto machine = 1.0f / (0.02f * 4 + 1 + 0.02f);         // "machine" ends "fuzzmachine"
    const float expected[] = { 1.0f, cases[1].expected, cases[2].expected, cases[3].expected, 0.0f, dri, cases[6].expected,
                               scr, cases[8].expected, amp, cases[10].expected, machine };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (PresetSearchDatabase::similarity (cases[i].token, cases[i].word), expected[i], 1.0e-5f)
            << cases[i].token << " / " << cases[i].word;

    EXPECT_NEAR (PresetSearchDatabase::similarity ("drvie", "drive"), 0.655f, 0.001f);
}

TEST (PresetSearchSimilarity, RejectsWhatShouldNotMatch)
{
    struct Case
    {
        const char* token;
        const char* word;
    };
    for (const auto& [token, word] : { Case { "ab", "a" },               // word shorter than a short token
                                       Case { "abcdefgh", "ab" },        // n = 2 and L > 5
                                       Case { "abcdefghijkl", "abc" },   // n + 8 < L
                                       Case { "abcdefg", "x" },          // n <= 1
                                       Case { "zzzzz", "drive" },        // nothing in common
                                       Case { "qwerty", "drive" } })     // too many pairs missing
        EXPECT_EQ (PresetSearchDatabase::similarity (token, word), 0.0f) << token << " / " << word;
}

TEST (PresetSearch, EmptyAndOverlongQueriesFindNothing)
{
    auto index = makeIndex ({ { 0, "Drive", "FERX", "Pedals" } });
    for (const std::string query : { std::string(), std::string ("  ,;. "), std::string (101, 'd') })
        EXPECT_TRUE (index.search (query).empty()) << query;
    EXPECT_EQ (index.search (std::string (100, 'd')).size(), 0u); // 100 bytes are searched (and match nothing)
}

TEST (PresetSearch, TokensAreCaseFreeAndHyphensJoin)
{
    auto index = makeIndex ({ { 1, "Tube-Drive", "FERX", "" }, { 2, "Tube Drive", "FERX", "" } });
    // One token: the hyphenated word itself comes first; "drive" alone is
    // found inside it (0.7 times its place score) and ranks second.
    EXPECT_EQ (index.search ("TUBE-drive"), (std::vector<int> { 1, 2 }));

    // Two tokens match the two words of preset 2; preset 1's single word matches neither well enough.
    const auto both = index.search ("tube drive");
    ASSERT_FALSE (both.empty());
    EXPECT_EQ (both.front(), 2);
}

TEST (PresetSearch, RanksNameAndCategoryAboveVendor)
{
    auto index = makeIndex ({ { 10, "Warm", "Fuzz", "Lead" }, { 11, "Fuzz", "Acme", "Lead" }, { 12, "Clean", "Acme", "Fuzz" } });

    std::vector<PresetSearchDatabase::Result> results;
    results.reserve (3);
    index.search ("fuzz", results);
    ASSERT_EQ (results.size(), 3u);

    // All three have three references; the vendor match weighs 0.9.
    const auto base = [] (float v) { return (v + 0.125f * v / (v + 1.0f)) / (0.005f * 3 + 1.0f); };
    EXPECT_NEAR (results[2].score, base (0.9f), 1.0e-5f);
    EXPECT_EQ (results[2].key, 10);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR (results[(size_t) i].score, base (1.0f), 1.0e-5f);
}

TEST (PresetSearch, QueryOrderAgainstPresetOrderCosts)
{
    auto index = makeIndex ({ { 1, "Blue Sky", "V", "" }, { 2, "Sky Blue", "V", "" } });
    std::vector<PresetSearchDatabase::Result> results;
    results.reserve (2);
    index.search ("blue sky", results);
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].key, 1);
    EXPECT_EQ (results[1].key, 2);
    EXPECT_NEAR (results[1].score, results[0].score / 1.1f, 1.0e-5f);
}

TEST (PresetSearch, ThresholdFollowsTheNumberOfTokens)
{
    // "drvie" scores about 0.655 against "drive": kept with one token (threshold 0.5).
    auto index = makeIndex ({ { 5, "Drive", "V", "" }, { 6, "Reverb", "V", "" } });
    EXPECT_EQ (index.search ("drvie"), (std::vector<int> { 5 }));

    // A second, unmatched token zeroes the entry.
    EXPECT_TRUE (index.search ("drive zzzz").empty());
}

TEST (PresetSearch, FieldsTooLongForTheScratchAreaAreNotIndexed)
{
    PresetSearchDatabase index;
    index.resetEntries (2);
    index.addEntry (1, std::string (963, 'a') + " tail", "V", "");
    index.addEntry (2, std::string (958, 'b') + " tail", "V", "");
    index.prepareForSearch();
    EXPECT_EQ (index.search ("tail"), (std::vector<int> { 2 }));
}

TEST (PresetSearch, ReferencesBeyondTheInlineOnesCount)
{
    std::string name;
    for (int i = 0; i < 20; ++i)
        name += "w" + std::to_string (i) + " ";
    auto index = makeIndex ({ { 3, name.c_str(), "V", "" } });
    EXPECT_EQ (index.search ("w19"), (std::vector<int> { 3 }));
}

TEST (PresetSearch, SearchingAllocatesNothingButItsResult)
{
    auto index = makeIndex ({ { 0, "Tube Screamer", "FERX", "Pedals" }, { 1, "Muff Fuzz", "FERX", "Pedals" },
                              { 2, "Clean Boost", "Guest", "" }, { 3, "Drive Stack", "User", "Amps" } });
    std::vector<PresetSearchDatabase::Result> results;
    results.reserve (index.getNumEntries());
    const auto allocations = ferrox::test::countAllocations ([&] { index.search ("screamr pedal", results); });
    EXPECT_EQ (allocations, 0);
    ASSERT_FALSE (results.empty());
    EXPECT_EQ (results.front().key, 0);
}
