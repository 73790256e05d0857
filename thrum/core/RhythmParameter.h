#pragma once

#include "ChoiceParameter.h"

#include <string_view>
#include <vector>

namespace ferrox
{
/** A note length that a tempo-synced control can choose. */
struct Rhythm
{
    std::string_view name;  // e.g. "Quarter"
    std::string_view label; // the choice text, e.g. "1/4"
    double tempoFactor;     // length in quarter-note beats

    /** The length in seconds at a tempo in beats per minute. */
    [[nodiscard]] double getTimeSeconds (double tempoBPM) const noexcept { return (1.0 / (tempoBPM / 60.0)) * tempoFactor; }
};

/** The delay's note lengths, in the order its rhythm choice lists them. */
namespace Rhythms
{
    inline constexpr Rhythm half { "Half", "1/2", 2.0 };
    inline constexpr Rhythm quarter { "Quarter", "1/4", 1.0 };
    inline constexpr Rhythm eighth { "Eighth", "1/8", 0.5 };
    inline constexpr Rhythm eighthDot { "Eighth Dot", "1/8 D", 0.75 };

    inline std::vector<Rhythm> delayRhythms() { return { half, quarter, eighth, eighthDot }; }
} // namespace Rhythms

/** A choice among rhythms, shown by their labels. */
class RhythmParameter : public ChoiceParameter
{
public:
    /**
        The default choice is the first rhythm whose tempo factor equals the
        default rhythm's (the first entry when none does).
    */
    RhythmParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     std::vector<Rhythm> rhythmList, const Rhythm& defaultRhythm);

    /** The rhythm at the current choice index. */
    [[nodiscard]] const Rhythm& getRhythm() const noexcept { return rhythms[(size_t) getIndex()]; }

    const std::vector<Rhythm> rhythms;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RhythmParameter)
};
} // namespace ferrox
