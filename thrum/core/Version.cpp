/*
 * Reads versions from text by two routes, prints them and orders them. The constructor taking a
 * juce::String filters and splits whatever it is given, while fromString insists on the shape and
 * throws on a part without digits; both end in saturatingDecimal, so neither can overflow an int.
 * Equality and less-than compare the three fields, and the other operators are derived from those
 * two. readStateVersion sends a saved attribute down the lenient route.
 */
#include "Version.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace ferrox
{
namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** Accumulates a run of decimal digits, saturating instead of overflowing. */
int saturatingDecimal (std::string_view digits, bool negative) noexcept
{
    constexpr long long limit = std::numeric_limits<int>::max();
    long long value = 0;
    for (auto c : digits)
    {
        if (! isDigit (c))
            break;
        // Capping at limit + 1 (2147483648) on each digit keeps the next multiplication by ten
        // well inside long long, however long the run is.
        value = std::min (value * 10 + (c - '0'), limit + 1);
    }
    // The negative side reaches one further: the digits 2147483648 give -2147483648 here but
    // 2147483647 below.
    if (negative)
        return (int) -std::min (value, limit + 1);
    return (int) std::min (value, limit);
}

/** One part of a strict version: the first run of digits, negative when a '-' stands just before it. */
int strictPart (std::string_view part)
{
    // Text around the first digit run is ignored: "rc-12b" gives -12 and "v1-2" gives 1.
    for (size_t i = 0; i < part.size(); ++i)
    {
        if (isDigit (part[i]))
            return saturatingDecimal (part.substr (i), i > 0 && part[i - 1] == '-');
    }
    throw std::invalid_argument ("stoi");
}
} // namespace

Version::Version (const juce::String& text)
{
    // Dropped characters join their neighbours: "1.2.0-beta3" becomes "1.2.03", so its patch is 3.
    const auto kept = text.retainCharacters ("1234567890.").toStdString();
    if (kept.empty())
        return;

    int* const fields[] = { &major, &minor, &patch };
    size_t start = 0;
    for (auto* field : fields)
    {
        // With "1.2" the second token leaves start at 4, past the length 3, and patch keeps its 0.
        // A start equal to the length is still a valid, empty token, as in "1.".
        if (start > kept.size())
            break;
        const auto end = std::min (kept.find ('.', start), kept.size());
        *field = saturatingDecimal (std::string_view (kept).substr (start, end - start), false);
        start = end + 1;
    }
}

Version Version::fromString (std::string_view text)
{
    if (text.empty())
        return {};

    const auto dots = std::count (text.begin(), text.end(), '.');
    if (dots != 2)
        return {};

    const auto first = text.find ('.');
    const auto second = text.find ('.', first + 1);
    return { strictPart (text.substr (0, first)),
             strictPart (text.substr (first + 1, second - first - 1)),
             strictPart (text.substr (second + 1)) };
}

juce::String Version::toString() const
{
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}

bool operator== (const Version& a, const Version& b) noexcept
{
    // The first differing field decides in these tuples, so 1.10.0 ranks above 1.9.9.
    return std::tie (a.major, a.minor, a.patch) == std::tie (b.major, b.minor, b.patch);
}
bool operator!= (const Version& a, const Version& b) noexcept { return ! (a == b); }
bool operator< (const Version& a, const Version& b) noexcept
{
    return std::tie (a.major, a.minor, a.patch) < std::tie (b.major, b.minor, b.patch);
}
bool operator<= (const Version& a, const Version& b) noexcept { return ! (b < a); }
bool operator> (const Version& a, const Version& b) noexcept { return b < a; }
bool operator>= (const Version& a, const Version& b) noexcept { return ! (a < b); }
Version readStateVersion (const juce::XmlElement& xml)
{
    static const juce::Identifier stateVersionAttribute { "state_plugin_version" };
    return Version { xml.getStringAttribute (stateVersionAttribute, "1.0.1") };
}
} // namespace ferrox
