/*
 * Ranks short text entries against a typed query by scoring the query's words against one shared
 * word list. Adding runs first: resetEntries empties everything, addEntry cuts each field into
 * words and stores references to them, and prepareForSearch sizes the working memory. A search
 * then scores every stored word once per query token and lets entries look those scores up through
 * their references. Adding and searching share one scratch area, which is released by setting
 * scratchFill to zero, so token views last only until the next reset. wordSpans, wordMasks and the
 * indices in wordMap run in parallel and must grow together.
 */
#include "PresetSearchDatabase.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Each text byte costs one char plus one string_view, so with 16-byte views a field of roughly 960
// bytes is the longest that fits.
constexpr std::size_t buildScratchBytes = 16384;
constexpr std::size_t reservedWordBytes = 8000;
constexpr std::size_t reservedWords = 1000;
// Covers the tokenised query: 100 bytes at most, with one string_view reserved per byte.
constexpr std::size_t searchScratchBaseBytes = 3072;
constexpr std::size_t searchScratchBytesPerWord = 4;
// An entry needs a Scored and an Order, 8 bytes each; the rest is slack for alignment.
constexpr std::size_t searchScratchBytesPerEntry = 24;
constexpr std::size_t maxEditDistanceChars = 15;

constexpr bool isWordByte (unsigned char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '&' || c == '+' || c == '-';
}

constexpr char toLowerAscii (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
}

/** a-z to 0-25, every other character to 31. */
constexpr std::uint32_t letterIndex (char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? (std::uint32_t) (c - 'a') : 31u;
}

// Lets search skip a word that has no bit in common with the token, since such a word could only
// score zero. All digits and signs share bit 31, so "303" and "808" still go on to the full
// comparison.
std::uint32_t letterMask (std::string_view word) noexcept
{
    std::uint32_t mask = 0;
    for (const auto c : word)
        mask |= 1u << letterIndex (c);
    return mask;
}

using PairTable = std::array<std::uint32_t, 32>;

// Row i holds the set of characters that follow character i in the token. Non-letters share row
// and bit 31, so the table can report a pair that is not there but never misses one that is.
PairTable pairTable (std::string_view token) noexcept
{
    PairTable table {};
    for (std::size_t i = 0; i + 1 < token.size(); ++i)
        table[letterIndex (token[i])] |= 1u << letterIndex (token[i + 1]);
    return table;
}

/** How many adjacent character pairs of the word the token also has. */
int countPairs (const PairTable& table, std::string_view word) noexcept
{
    int count = 0;
    for (std::size_t i = 0; i + 1 < word.size(); ++i)
        count += (table[letterIndex (word[i])] >> letterIndex (word[i + 1])) & 1u;
    return count;
}

/** Levenshtein distance of two texts of at most 15 characters each. */
int editDistance (std::string_view a, std::string_view b) noexcept
{
    // One row is enough: before step i it holds the distances for the first i - 1 characters of a.
    // Its 16 slots are why callers must cut b to 15 characters.
    std::array<int, maxEditDistanceChars + 1> row {};
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = (int) j;

    for (std::size_t i = 1; i <= a.size(); ++i)
    {
        // Keeps the previous row's value at j - 1, which row[j - 1] has already overwritten.
        auto diagonal = row[0];
        row[0] = (int) i;
        for (std::size_t j = 1; j <= b.size(); ++j)
        {
            const auto above = row[j];
            const auto substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min ({ above + 1, row[j - 1] + 1, substitution });
            diagonal = above;
        }
    }
    return row[b.size()];
}

/** 1/I for a match at the start, 1/(I + 0.02) at the end, 1/(I + 0.06) inside. */
float placeScore (std::size_t place, std::size_t lengthDifference) noexcept
{
    // The match loses a little for each extra character: "pad" in "pads" gives 1 / 1.02, about
    // 0.98, while "pad" at the end of "xpad" gives 1 / 1.04, about 0.96.
    const auto inverse = 0.02f * (float) lengthDifference + 1.0f;
    if (place == 0)
        return 1.0f / inverse;
    if (place == lengthDifference)
        return 1.0f / (inverse + 0.02f);
    return 1.0f / (inverse + 0.06f);
}
} // namespace

// Fills the inline array first and spills into the vector from the sixteenth reference on.
// numReferences counts both, which is what reference (i) relies on to pick the right store.
void PresetSearchDatabase::Entry::add (const Reference& ref)
{
    if (numReferences < inlineReferences)
        inlineRefs[numReferences] = ref;
    else
        moreRefs.push_back (ref);
    ++numReferences;
}

void PresetSearchDatabase::resetEntries (std::size_t numEntries)
{
    wordText.clear();
    wordSpans.clear();
    wordMasks.clear();
    wordMap.clear();
    entries.clear();
    // Custom weights are lost here, so setWeights has to follow resetEntries.
    weights = { 1.0f, 1.0f, 1.0f, 0.1f };

    entries.reserve (numEntries);
    wordText.reserve (reservedWordBytes);
    wordSpans.reserve (reservedWords);
    wordMasks.reserve (reservedWords);
    wordMap.max_load_factor (1.0f);
    wordMap.reserve (reservedWords);

    scratch.assign (buildScratchBytes, std::byte {});
    scratchFill = 0;
}

// Hands out memory by moving scratchFill forward, including any alignment padding. Nothing is
// cleared or constructed, so callers must write each element before reading it. On failure
// scratchFill stays where it was.
template <typename T>
T* PresetSearchDatabase::takeScratch (std::size_t count) noexcept
{
    void* start = scratch.data() + scratchFill;
    auto space = scratch.size() - scratchFill;
    if (std::align (alignof (T), sizeof (T) * count, start, space) == nullptr)
        return nullptr;

    scratchFill = (std::size_t) (static_cast<std::byte*> (start) - scratch.data()) + sizeof (T) * count;
    return static_cast<T*> (start);
}

bool PresetSearchDatabase::tokenise (std::string_view text, std::string_view*& tokens, std::size_t& numTokens) noexcept
{
    numTokens = 0;
    auto* copy = takeScratch<char> (text.size());
    // One slot per byte is more than enough, as tokens are separated by at least one other byte.
    tokens = takeScratch<std::string_view> (text.size());
    if (copy == nullptr || tokens == nullptr)
        return false;

    for (std::size_t i = 0; i < text.size(); ++i)
        copy[i] = toLowerAscii (text[i]);

    // Tokens are views into the lower-cased copy. "Warm Pad-2" gives "warm" and "pad-2"; bytes of
    // non-ASCII characters act as separators.
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && ! isWordByte ((unsigned char) copy[i]))
            ++i;
        const auto start = i;
        while (i < text.size() && isWordByte ((unsigned char) copy[i]))
            ++i;
        if (i > start)
            tokens[numTokens++] = std::string_view (copy + start, i - start);
    }
    return true;
}

// Returns the index shared by wordSpans, wordMasks and wordMap, adding the word at its first
// appearance. Spans hold offsets instead of pointers because wordText may move when it grows.
int PresetSearchDatabase::findOrAddWord (std::string_view token)
{
    const auto key = std::string (token);
    if (const auto found = wordMap.find (key); found != wordMap.end())
        return found->second;

    const auto index = (int) wordSpans.size();
    const auto start = (std::uint32_t) wordText.size();
    wordText.insert (wordText.end(), token.begin(), token.end());
    wordSpans.push_back ({ start, (std::uint32_t) wordText.size() });
    wordMasks.push_back (letterMask (token));
    wordMap.emplace (key, index);
    return index;
}

// Appends an entry without checking whether the key is already there, so a repeated key gives two
// entries.
void PresetSearchDatabase::addEntry (int key, std::string_view name, std::string_view vendor, std::string_view category)
{
    // prepareForSearch may have left a smaller area than tokenising a field needs.
    if (scratch.size() < buildScratchBytes)
        scratch.assign (buildScratchBytes, std::byte {});

    Entry entry;
    entry.key = key;

    std::vector<Reference> references;
    const std::string_view fields[] = { name, vendor, category };
    for (int field = 0; field < 3; ++field)
    {
        // The previous field's tokens can be dropped, because findOrAddWord has copied what it
        // needed.
        scratchFill = 0;
        std::string_view* tokens = nullptr;
        std::size_t numTokens = 0;
        if (! tokenise (fields[field], tokens, numTokens))
            continue; // too long for the scratch area: not indexed

        for (std::size_t position = 0; position < numTokens; ++position)
            references.push_back ({ findOrAddWord (tokens[position]), field, (std::int32_t) position });
    }
    scratchFill = 0;

    // One reference per word and field, at the word's first position there.
    std::sort (references.begin(), references.end(), [] (const Reference& a, const Reference& b)
    {
        if (a.wordIndex != b.wordIndex)
            return a.wordIndex < b.wordIndex;
        if (a.field != b.field)
            return a.field < b.field;
        return a.position < b.position;
    });
    // Sorting put equal word and field pairs side by side with the lowest position first. The name
    // "Bass Bass Lead" therefore keeps "bass" at 0 and "lead" at 2.
    for (std::size_t i = 0; i < references.size(); ++i)
        if (i == 0 || references[i].wordIndex != references[i - 1].wordIndex || references[i].field != references[i - 1].field)
            entry.add (references[i]);

    entries.push_back (std::move (entry));
}

void PresetSearchDatabase::prepareForSearch()
{
    // With 500 words and 100 entries this is 2000 + 2400 + 3072 = 7472 bytes.
    scratch.assign (searchScratchBytesPerWord * wordSpans.size() + searchScratchBytesPerEntry * entries.size() + searchScratchBaseBytes,
                    std::byte {});
    scratchFill = 0;
}

// Chooses the comparison by length, using the cheap pair count to reject most hopeless words
// before any text is searched. Neither text may be assumed to be the longer one.
float PresetSearchDatabase::similarity (std::string_view token, std::string_view word) noexcept
{
    const auto tokenLength = token.size();
    const auto wordLength = word.size();
    const auto table = pairTable (token);
    const auto pairs = wordLength < 2 ? 0 : countPairs (table, word);

    // A token inside the word brings all its tokenLength - 1 pairs along, so a lower count rules
    // the match out without a search.
    if (tokenLength <= 3 || wordLength > tokenLength + 3)
    {
        // The token must occur inside the word.
        if (wordLength < tokenLength || (std::size_t) pairs + 1 < tokenLength)
            return 0.0f;
        const auto place = word.find (token);
        if (place == std::string_view::npos)
            return 0.0f;
        return placeScore (place, wordLength - tokenLength);
    }

    // Token "synthesizer" against word "synth": the match is at the start with 6 characters over,
    // so 1 / 1.12 * 0.7, about 0.63.
    if (wordLength + 1 < tokenLength)
    {
        // A word much shorter than the token must occur inside it, and counts less.
        if (wordLength <= 1 || (wordLength == 2 && tokenLength > 5) || wordLength + 8 < tokenLength)
            return 0.0f;
        if ((std::size_t) pairs + 1 < wordLength)
            return 0.0f;
        const auto place = token.find (word);
        if (place == std::string_view::npos)
            return 0.0f;
        return placeScore (place, tokenLength - wordLength) * (wordLength < 4 ? 0.6f : 0.7f);
    }

    // Similar lengths: edit distance of what differs between a common prefix and suffix.
    if ((std::size_t) pairs + 4 < tokenLength)
        return 0.0f;
    // The pair count alone can't prove equality, since non-letters look alike in the table, hence
    // the final text comparison.
    if ((std::size_t) pairs + 1 == tokenLength && wordLength == tokenLength && word == token)
        return 1.0f;

    // The suffix is sought only in what the prefix left over, so no character counts for both.
    // "banana" against "bananana" leaves nothing and "na", a distance of 2.
    std::size_t prefix = 0;
    while (prefix < tokenLength && prefix < wordLength && token[prefix] == word[prefix])
        ++prefix;
    auto tokenRest = token.substr (prefix);
    auto wordRest = word.substr (prefix);

    std::size_t suffix = 0;
    while (suffix < tokenRest.size() && suffix < wordRest.size()
           && tokenRest[tokenRest.size() - 1 - suffix] == wordRest[wordRest.size() - 1 - suffix])
        ++suffix;
    tokenRest.remove_suffix (suffix);
    wordRest.remove_suffix (suffix);

    // When one side is used up, the distance is simply the length of the other.
    int distance = 0;
    if (tokenRest.empty() || wordRest.empty())
        distance = (int) std::max (tokenRest.size(), wordRest.size());
    else
        distance = editDistance (tokenRest.substr (0, maxEditDistanceChars), wordRest.substr (0, maxEditDistanceChars));

    if ((std::size_t) distance >= tokenLength)
        return 0.0f;

    // A shared start softens the distance twice as much per character as a shared end. "leed"
    // against "lead" has distance 1, prefix 2 and suffix 1: d is about 0.86 and the score 1 - 0.86
    // / 4, about 0.78.
    auto d = (float) distance;
    if (prefix > 0)
        d *= 4.0f / (0.25f * (float) prefix + 4.0f);
    if (suffix > 0)
        d *= 4.0f / (0.125f * (float) suffix + 4.0f);
    // Cuts off weak likenesses, so a match that passes here scores at least 0.5.
    if (2.0f * d > (float) wordLength)
        return 0.0f;
    return 1.0f - d / (float) wordLength;
}

void PresetSearchDatabase::search (std::string_view query, std::vector<Result>& results)
{
    // Cleared before any early return, so a query that is too long or has no words gives an empty
    // result.
    results.clear();
    if (query.size() > maxQueryBytes || entries.empty())
        return;

    // Entries added after the last prepareForSearch need a larger area (once).
    if (scratch.size() < searchScratchBytesPerWord * wordSpans.size() + searchScratchBytesPerEntry * entries.size() + searchScratchBaseBytes)
        prepareForSearch();
    scratchFill = 0;

    std::string_view* tokens = nullptr;
    std::size_t numTokens = 0;
    if (! tokenise (query, tokens, numTokens) || numTokens == 0)
        return;

    // Carries its entry's index because sorting breaks the link between place and entry.
    struct Scored
    {
        std::int32_t entryIndex;
        float score;
    };
    // Stays in entry order. bestPosition is the lowest best-match position so far, and orderCount
    // how often a later token matched further forward.
    struct Order
    {
        std::int32_t bestPosition;
        std::int32_t orderCount;
    };

    const auto numWords = wordSpans.size();
    auto* wordScores = takeScratch<float> (numWords);
    auto* scored = takeScratch<Scored> (entries.size());
    auto* order = takeScratch<Order> (entries.size());
    if (wordScores == nullptr || scored == nullptr || order == nullptr)
        return; // cannot happen: the area was sized for every word and entry

    for (std::size_t e = 0; e < entries.size(); ++e)
        scored[e] = { (std::int32_t) e, 0.0f };

    for (std::size_t t = 0; t < numTokens; ++t)
    {
        const auto token = tokens[t];
        const auto tokenMask = letterMask (token);
        // Scoring words once here spares the entries that share a word from repeating the
        // comparison.
        for (std::size_t w = 0; w < numWords; ++w)
        {
            const auto word = std::string_view (wordText.data() + wordSpans[w][0], wordSpans[w][1] - wordSpans[w][0]);
            wordScores[w] = (tokenMask & wordMasks[w]) != 0 ? similarity (token, word) : 0.0f;
        }

        for (std::size_t e = 0; e < entries.size(); ++e)
        {
            const auto& entry = entries[e];
            auto best = 0.0f;
            auto bestPosition = 0;
            auto sum = 0.0f;
            for (std::size_t r = 0; r < entry.numReferences; ++r)
            {
                const auto& ref = entry.reference (r);
                const auto wordScore = wordScores[ref.wordIndex];
                if (wordScore <= 0.0f)
                    continue;
                const auto value = wordScore * weights[(std::size_t) ref.field];
                if (value > best)
                {
                    best = value;
                    bestPosition = ref.position;
                }
                sum += value;
            }

            auto tokenScore = 0.0f;
            if (sum >= 0.001f)
            {
                // The bonus stays below 0.125 however many words match. A single exact match at
                // weight 1 gives 1 + 0.125 * 0.5 = 1.0625; the factor below then favours entries
                // with fewer words.
                tokenScore = best + 0.125f * sum / (sum + 1.0f);
                if (entry.numReferences > 1)
                    tokenScore *= 1.0f / (0.005f * (float) entry.numReferences + 1.0f);
            }

            if (t == 0)
            {
                // The first token must set both records, as the scratch memory still holds old
                // bytes.
                scored[e].score = tokenScore;
                order[e] = { bestPosition, 0 };
            }
            else if (scored[e].score >= 0.001f)
            {
                if (sum >= 0.001f && tokenScore >= 0.001f)
                {
                    // Multiplying means every token has to match; an entry that misses one drops
                    // to zero and is passed over from then on.
                    scored[e].score *= tokenScore;
                    // For the name "Warm Pad" and the query "pad warm", "pad" matches at 1 and
                    // "warm" at 0, so orderCount becomes 1 and the score is later divided by 1.1.
                    if (bestPosition < order[e].bestPosition)
                    {
                        ++order[e].orderCount;
                        order[e].bestPosition = bestPosition;
                    }
                }
                else
                {
                    scored[e].score = 0.0f;
                }
            }
        }
    }

    if (numTokens > 1)
        for (std::size_t e = 0; e < entries.size(); ++e)
            if (order[e].orderCount > 0)
                scored[e].score *= 1.0f / (0.1f * (float) order[e].orderCount + 1.0f);

    // Token scores multiply, so the limit does too: a factor of 0.5 and two tokens give 0.25.
    auto threshold = 1.0f;
    for (std::size_t t = 0; t < numTokens; ++t)
        threshold *= weights[3];

    // Entries with equal scores come out in no particular order. The loop below relies on the sort
    // to stop at the first score under the threshold.
    std::sort (scored, scored + entries.size(), [] (const Scored& a, const Scored& b) { return a.score > b.score; });
    for (std::size_t e = 0; e < entries.size() && scored[e].score >= threshold; ++e)
        results.push_back ({ entries[(std::size_t) scored[e].entryIndex].key, scored[e].score });
}

// Unlike the other overload, this one allocates its scored list and its keys on each call.
std::vector<int> PresetSearchDatabase::search (std::string_view query)
{
    std::vector<Result> results;
    results.reserve (entries.size());
    search (query, results);

    std::vector<int> keys;
    keys.reserve (results.size());
    for (const auto& result : results)
        keys.push_back (result.key);
    return keys;
}
