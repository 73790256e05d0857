#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace ferrox
{
/** A plug-in version: major.minor.patch, compared field by field. */
struct Version
{
    constexpr Version() = default;
    constexpr Version (int majorNumber, int minorNumber, int patchNumber) noexcept
        : major (majorNumber), minor (minorNumber), patch (patchNumber) {}

    /**
        Lenient reading of a version that comes from stored data: every
        character other than digits and "." is dropped, the rest is split at
        every "." and the first three tokens are read (an empty or missing token
        reads 0). Never throws: a number too large for 32 bits saturates.
    */
    explicit Version (const juce::String& text);

    /**
        Strict reading of a version constant written in the program. Anything
        other than exactly two "." gives 0.0.0; a part without a digit throws
        std::invalid_argument.
    */
    static Version fromString (std::string_view text);

    /** "major.minor.patch" in decimal. */
    [[nodiscard]] juce::String toString() const;

    int major = 0;
    int minor = 0;
    int patch = 0;
};

bool operator== (const Version& a, const Version& b) noexcept;
bool operator!= (const Version& a, const Version& b) noexcept;
bool operator< (const Version& a, const Version& b) noexcept;
bool operator<= (const Version& a, const Version& b) noexcept;
bool operator> (const Version& a, const Version& b) noexcept;
bool operator>= (const Version& a, const Version& b) noexcept;

/**
    The version that wrote a saved element: its "state_plugin_version"
    attribute read leniently, "1.0.1" when it has none (states older than the
    attribute), 0.0.0 when it is present but empty.
*/
Version readStateVersion (const juce::XmlElement& xml);

/** The version of this build of the plug-in. */
inline const Version currentPluginVersion { 1, 3, 0 };
} // namespace ferrox
