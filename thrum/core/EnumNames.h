#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <utility>
#include <vector>

/*
    Enumerations that know their enumerators' names, for choice parameters
    that list them. The macros declare the enumeration together with a
    function, found by argument-dependent lookup, that returns the enumerator
    list exactly as written, so the names cannot drift from the declaration.

    The enumerators take the implicit values 0, 1, 2, ... (no initialisers), so
    an enumerator's value is its position in declaration order.

        FERROX_NAMED_ENUM (Shape, Sine, Square_Wave)           // namespace scope
        struct Fuzz { FERROX_NAMED_MEMBER_ENUM (Model, Mode_1z5, Mode_2) };  // class scope
*/
#define FERROX_NAMED_ENUM(EnumName, ...)                                                          \
    enum class EnumName { __VA_ARGS__ };                                                          \
    [[maybe_unused]] constexpr std::string_view ferroxEnumeratorList (EnumName) noexcept { return #__VA_ARGS__; }

#define FERROX_NAMED_MEMBER_ENUM(EnumName, ...)                                                   \
    enum class EnumName { __VA_ARGS__ };                                                          \
    friend constexpr std::string_view ferroxEnumeratorList (EnumName) noexcept { return #__VA_ARGS__; }

namespace ferrox::EnumNames
{
/** (from, to) character pairs applied, in order, to every enumerator name. */
using CharacterMap = std::vector<std::pair<char, char>>;

/** The enumerator names of a named enumeration, in declaration order. */
template <typename EnumType>
juce::StringArray getNames()
{
    const auto list = ferroxEnumeratorList (EnumType {});

    juce::StringArray names;
    names.addTokens (juce::String (list.data(), list.size()), ",", {});
    names.trim();
    names.removeEmptyStrings(); // a trailing comma after the last enumerator

    // Initialisers would break the position = value rule that choices rely on.
    for (const auto& name : names)
        jassertquiet (! name.containsChar ('='));

    return names;
}

/** The enumerator names with every (from, to) pair of the map applied in map order. */
template <typename EnumType>
juce::StringArray getChoiceTexts (const CharacterMap& characterMap)
{
    auto names = getNames<EnumType>();

    for (auto& name : names)
        for (const auto& [from, to] : characterMap)
            name = name.replaceCharacter (from, to);

    return names;
}
} // namespace ferrox::EnumNames
