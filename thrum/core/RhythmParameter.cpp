/*
 * Builds a choice parameter from a list of rhythms, keeping labels and rhythms in the same order
 * so one index serves both.
 */
#include "RhythmParameter.h"

#include <algorithm>

namespace ferrox
{
namespace
{
    juce::StringArray getLabels (const std::vector<Rhythm>& rhythms)
    {
        juce::StringArray labels;
        for (const auto& rhythm : rhythms)
            labels.add (juce::String (rhythm.label.data(), rhythm.label.size()));
        return labels;
    }

    int getDefaultIndex (const std::vector<Rhythm>& rhythms, const Rhythm& defaultRhythm)
    {
        // Only the tempo factor is compared, exactly: in the delay's list 0.5 gives index 2.
        const auto match = std::find_if (rhythms.begin(), rhythms.end(),
                                         [&] (const Rhythm& r) { return r.tempoFactor == defaultRhythm.tempoFactor; });
        return match == rhythms.end() ? 0 : (int) std::distance (rhythms.begin(), match);
    }
} // namespace

// The base is initialised before the member, so both helpers read the list before it is moved.
RhythmParameter::RhythmParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  std::vector<Rhythm> rhythmList, const Rhythm& defaultRhythm)
    : ChoiceParameter (parameterID, parameterName, getLabels (rhythmList), getDefaultIndex (rhythmList, defaultRhythm)),
      rhythms (std::move (rhythmList))
{
}
} // namespace ferrox
