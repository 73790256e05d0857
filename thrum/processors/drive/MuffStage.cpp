#include "MuffStage.h"

namespace ferrox::drive::muff
{
// Each skew puts the listed centre value at the middle of the knob.
const juce::NormalisableRange<float>& harmonicsRange()
{
    static const juce::NormalisableRange<float> range { 500.0f, 22000.0f, 0.0f, 0.20239481f };
    return range;
}

const juce::NormalisableRange<float>& sustainRange()
{
    static const juce::NormalisableRange<float> range { 0.4f, 2.0f, 0.0f, 0.70669508f };
    return range;
}

const juce::NormalisableRange<float>& levelRange()
{
    static const juce::NormalisableRange<float> range { -60.0f, 0.0f, 0.0f, 4.2650251f };
    return range;
}

float levelToGain (float levelDB) noexcept
{
    return levelDB > -60.0f ? std::pow (10.0f, levelDB / 20.0f) * 4.4668365f : 0.0f;
}
} // namespace ferrox::drive::muff
