#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/**
    A small fuzzy search index over entries of an integer key and three text
    fields (0 name, 1 vendor, 2 category), tolerant of typing errors.

    Texts are split into words (runs of 0-9, A-Z, a-z, '&', '+', '-'), lower
    cased and stored once. A query is split the same way; each query token is
    scored once against every word (substring tests for short tokens and for
    words much longer or much shorter than the token, a prefix/suffix-trimmed
    edit distance for words of similar length), each entry takes its best
    weighted word per token plus a little for every other matching word, and
    the tokens' scores multiply. Entries whose tokens match in the opposite
    order of the query lose a little. What scores at least
    (threshold factor)^(number of tokens) is returned, best first.

    Building allocates (with capacities reserved for ordinary collections);
    a search allocates nothing but its result: its working memory comes from
    a scratch area sized when adding finishes. Message thread only.
*/
class PresetSearchDatabase
{
public:
    /** Field weights (name, vendor, category) and the threshold factor. */
    using Weights = std::array<float, 4>;

    struct Result
    {
        int key;
        float score;
    };

    static constexpr std::size_t maxQueryBytes = 100;
    static constexpr std::size_t inlineReferences = 15;

    /** Empties the index and prepares for about numEntries entries; weights {1, 1, 1, 0.1}. */
    void resetEntries (std::size_t numEntries);

    void setWeights (const Weights& newWeights) noexcept { weights = newWeights; }
    const Weights& getWeights() const noexcept { return weights; }

    /** Indexes one entry; the texts are UTF-8 (only ASCII letters, digits and & + - form words). */
    void addEntry (int key, std::string_view name, std::string_view vendor, std::string_view category);

    /** Ends adding: sizes the scratch area for searches. */
    void prepareForSearch();

    /**
        The keys of the entries that match, best first, with their scores.
        Replaces the content of results; allocates nothing when results has
        room for every entry.
    */
    void search (std::string_view query, std::vector<Result>& results);

    /** The keys of search (query), best first. */
    std::vector<int> search (std::string_view query);

    std::size_t getNumWords() const noexcept { return wordSpans.size(); }
    std::size_t getNumEntries() const noexcept { return entries.size(); }

    /** How well a lower-case query token matches a lower-case word, 0 to 1. */
    static float similarity (std::string_view token, std::string_view word) noexcept;

private:
    struct Reference
    {
        std::int32_t wordIndex;
        std::int32_t field;
        std::int32_t position;
    };

    struct Entry
    {
        std::int32_t key = 0;
        std::uint32_t numReferences = 0;
        std::array<Reference, inlineReferences> inlineRefs {};
        std::vector<Reference> moreRefs;

        const Reference& reference (std::size_t i) const noexcept
        {
            return i < inlineReferences ? inlineRefs[i] : moreRefs[i - inlineReferences];
        }
        void add (const Reference& ref);
    };

    /** Takes count objects of T, aligned, from the scratch area; null when it has no room left. */
    template <typename T>
    T* takeScratch (std::size_t count) noexcept;

    /** Splits text (copied into the scratch area) into lower-case tokens; false when it does not fit. */
    bool tokenise (std::string_view text, std::string_view*& tokens, std::size_t& numTokens) noexcept;

    int findOrAddWord (std::string_view token);

    std::vector<char> wordText;
    std::vector<std::array<std::uint32_t, 2>> wordSpans;
    std::vector<std::uint32_t> wordMasks;
    std::unordered_map<std::string, int> wordMap;
    std::vector<Entry> entries;
    Weights weights { 1.0f, 1.0f, 1.0f, 0.1f };
    std::vector<std::byte> scratch;
    std::size_t scratchFill = 0;
};
