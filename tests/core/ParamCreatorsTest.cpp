/*
 * Checks the functions that build parameters and append them to a ParameterList. A test starts
 * from an empty list, runs one or more creators and then inspects the result, either through
 * lastAs, which casts the newest entry to the class it should have, or by index when the order
 * matters. What is compared is the identity the host sees (identifier, version hint, name), the
 * range with its skew, the default, and the text shown for it. The creators share no state but the
 * list passed in, so the order of calls is the order of the parameters.
 */
#include <thrum/core/ParamUtils.h>

#include <gtest/gtest.h>

using namespace ferrox;

namespace
{
/** The plain value a parameter would take for a typed text. */
float plainValueForText (const juce::RangedAudioParameter& param, const juce::String& text)
{
    // getValueForText returns a normalised value from 0 to 1, so it has to be mapped back through
    // the parameter's range before it can be compared in Hz.
    return param.convertFrom0to1 (param.getValueForText (text));
}

// Casts the newest entry to the class a creator should have built. The list must not be empty, and
// the reference is good only while the list keeps that parameter. A wrong class throws, which
// GoogleTest reports as a failure of the test, so callers can use the result without a null check.
template <typename Type>
Type& lastAs (const ParameterList& params)
{
    auto* typed = dynamic_cast<Type*> (params.back().get());
    if (typed == nullptr)
        throw std::runtime_error ("unexpected parameter class");
    return *typed;
}
} // namespace

TEST (ParamCreatorsTest, CentreSkewPutsTheCentreAtTheMiddleOfTheKnob)
{
    // The skew is log(0.5) / log(p), where p is the centre's share of the range. For 20 to 20000
    // with centre 2000, p is 1980 / 19980 = 0.0991, giving 0.29985; for -72 to 18 with centre 0, p
    // is 72 / 90 = 0.8, giving 3.10628. A centre halfway gives p = 0.5 and a skew of 1.
    EXPECT_NEAR (ParamUtils::getCentreSkew (20.0f, 20000.0f, 2000.0f), 0.29985f, 1.0e-5f);
    EXPECT_NEAR (ParamUtils::getCentreSkew (-72.0f, 18.0f, 0.0f), 3.10628f, 1.0e-5f);
    EXPECT_EQ (ParamUtils::getCentreSkew (-24.0f, 24.0f, 0.0f), 1.0f);

    ParameterList params;
    ParamUtils::createFreqParameter (params, { "freq", 100 }, "Frequency", 20.0f, 20000.0f, 2000.0f, 440.0f);
    auto& freq = lastAs<FreqHzParameter> (params);

    EXPECT_EQ (freq.getParameterID(), "freq");
    EXPECT_EQ (freq.getVersionHint(), 100); // the caller's id object, unchanged
    EXPECT_EQ (freq.getName (100), "Frequency");
    // Ties the skew back to its purpose: 0.0991 raised to 0.29985 is 0.5, so the centre frequency
    // sits at half travel.
    EXPECT_NEAR (freq.getNormalisableRange().convertTo0to1 (2000.0f), 0.5f, 1.0e-5f);
    EXPECT_FALSE (freq.getNormalisableRange().symmetricSkew);
    EXPECT_EQ (freq.getNormalisableRange().interval, 0.0f);
    EXPECT_FLOAT_EQ (freq.get(), 440.0f);
    EXPECT_EQ (freq.getCurrentValueAsText(), "440.00 Hz");
    // The typed text passes through a normalised float and the skewed curve, so the result is near
    // 2000 Hz but need not equal it.
    EXPECT_NEAR (plainValueForText (freq, "2 kHz"), 2000.0f, 0.05f);
}

TEST (ParamCreatorsTest, GainCentreAtOrBelowMinus1000MeansALinearRange)
{
    struct Case
    {
        float minimum, maximum, centre;
        float expectedSkew;
    };

    // A centre of -1000 lies below the range, and its share, -928 / 90, is negative and has no
    // logarithm, so the skew formula cannot apply and the range stays linear. The last row also
    // gives 1, but by the formula, as 0 is the middle of -24 to 24.
    const Case cases[] {
        { -72.0f, 18.0f, 0.0f, 3.10628f },
        { -72.0f, 18.0f, -1000.0f, 1.0f },
        { -30.0f, 6.0f, -2000.0f, 1.0f },
        { -24.0f, 24.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        ParameterList params;
        ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", c.minimum, c.maximum, -6.0f, c.centre);
        const auto& gain = lastAs<GainDBParameter> (params);
        EXPECT_NEAR (gain.getNormalisableRange().skew, c.expectedSkew, 1.0e-5f) << "centre " << c.centre;
        // The default is given in dB, so its text must be the same whatever skew the centre led
        // to.
        EXPECT_EQ (gain.getCurrentValueAsText(), "-6.00 dB");
    }
}

TEST (ParamCreatorsTest, UnitCreatorsBuildTheirClassesWithTheirRangesAndDefaults)
{
    ParameterList params;

    ParamUtils::createPercentParameter (params, { "mix", 0 }, "Mix", 0.3f);
    // lastAs is called afresh after each creator because it looks at whichever parameter was
    // appended last.
    EXPECT_EQ (lastAs<PercentParameter> (params).getNormalisableRange().start, 0.0f);
    EXPECT_FLOAT_EQ (lastAs<PercentParameter> (params).get(), 0.3f);

    ParamUtils::createBipolarPercentParameter (params, { "pan", 0 }, "Pan", -0.25f);
    // The bipolar creator builds the same class as the unipolar one; the lower end of the range,
    // -1 instead of 0, tells them apart.
    EXPECT_EQ (lastAs<PercentParameter> (params).getNormalisableRange().start, -1.0f);
    EXPECT_EQ (lastAs<PercentParameter> (params).getCurrentValueAsText(), "-25%");

    const juce::NormalisableRange<float> timeRange { 10.0f, 2000.0f, 0.0f, 0.4f };
    ParamUtils::createTimeMsParameter (params, { "time", 0 }, "Time", timeRange, 100.0f);
    EXPECT_EQ (lastAs<TimeMsParameter> (params).getNormalisableRange().skew, 0.4f);
    EXPECT_EQ (lastAs<TimeMsParameter> (params).getCurrentValueAsText(), "100.00 ms");

    // The ratio default is always 2 : 1.
    ParamUtils::createRatioParameter (params, { "ratio", 0 }, "Ratio", { 1.0f, 10.0f });
    EXPECT_FLOAT_EQ (lastAs<RatioParameter> (params).get(), 2.0f);
    EXPECT_EQ (lastAs<RatioParameter> (params).getCurrentValueAsText(), "2.00 : 1");

    ParamUtils::createBoolParameter (params, "bypass", "Bypass", true);
    EXPECT_TRUE (lastAs<BoolParameter> (params).get());
    // This creator and the choice creator below take a bare identifier string, and the parameter
    // they build must carry version hint 0.
    EXPECT_EQ (params.back()->getVersionHint(), 0);

    ParamUtils::createChoiceParameter (params, "shape", "Shape", { "Sine", "Square" }, 1);
    EXPECT_EQ (lastAs<ChoiceParameter> (params).getIndex(), 1);
    EXPECT_EQ (params.back()->getVersionHint(), 0);

    // Appended in call order.
    const juce::StringArray expectedOrder { "mix", "pan", "time", "ratio", "bypass", "shape" };
    // Has to stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ (params.size(), (size_t) expectedOrder.size());
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getParameterID(), expectedOrder[(int) i]);
}

TEST (ParamCreatorsTest, SharedCreatorsFixTheirNamesClassesAndChoices)
{
    const juce::StringArray choices { "One", "Two", "Three" };

    struct Case
    {
        // Wraps two kinds of function in one signature: those that append to the list themselves
        // and the make functions, whose returned parameter the lambda pushes. Most lambdas hold
        // choices by reference, so the table must not outlive it.
        std::function<void (ParameterList&)> create;
        const char* id;
        const char* name;
        // True where the creator builds a ChoiceParameter, false where it builds a
        // juce::AudioParameterChoice that is not one.
        bool isFrameworkChoice;
        juce::StringArray expectedChoices;
        int expectedIndex;
    };

    const Case cases[] {
        { [&] (auto& p) { createModeParameter (p, "drive_mode", choices, 2); }, "drive_mode", "Mode", false, choices, 2 },
        { [&] (auto& p) { createModeChoiceParameter (p, "tone_mode", choices, 1); }, "tone_mode", "Mode", true, choices, 1 },
        { [&] (auto& p) { createStagesParameter (p, "stages", choices, 1); }, "stages", "Stages", true, choices, 1 },
        { [&] (auto& p) { createDelayTypeParameter (p, "delay_type", choices, 0); }, "delay_type", "Delay Type", false, choices, 0 },
        { [] (auto& p) { createDiodeTypeParameter (p, "diode"); }, "diode", "Diodes", false, { "GZ34", "1N34", "1N4148" }, 0 },
        { [&] (auto& p) { p.push_back (makeModeParameter (choices, 1)); }, "mode", "Mode", false, choices, 1 },
        { [&] (auto& p) { p.push_back (makeIRParameter ("ir", choices, 2)); }, "ir", "IR", false, choices, 2 },
    };

    for (const auto& c : cases)
    {
        ParameterList params;
        c.create (params);
        ASSERT_EQ (params.size(), 1u);

        // Cast to the JUCE base class, which both kinds of choice parameter share, so one set of
        // checks serves the whole table.
        auto& choice = lastAs<juce::AudioParameterChoice> (params);
        EXPECT_EQ (choice.getParameterID(), c.id);
        EXPECT_EQ (choice.getVersionHint(), 0);
        EXPECT_EQ (choice.getName (100), c.name);
        EXPECT_EQ (choice.choices, c.expectedChoices) << c.id;
        EXPECT_EQ (choice.getIndex(), c.expectedIndex) << c.id;
        EXPECT_EQ (dynamic_cast<ChoiceParameter*> (&choice) != nullptr, c.isFrameworkChoice) << c.id;
    }
}

TEST (ParamCreatorsTest, FloatCreatorsWithPlainFunctionsAndThePlainBool)
{
    ParameterList params;
    createNumDiodesParameter (params, "num_diodes", { 0.3f, 3.0f }, 1.0f, &ParamUtils::formatTwoDecimals, &ParamUtils::parseFloatText);
    createShiftParameter (params, "shift", { -12.0f, 12.0f }, 0.0f, &ParamUtils::formatTwoDecimals, &ParamUtils::parseFloatText);
    // With both text functions null, the parameter must fall back to JUCE's text handling instead
    // of calling through a null pointer.
    createShiftParameter (params, "shift_plain", { -12.0f, 12.0f }, 1.5f, nullptr, nullptr);
    createPlainBoolParameter (params, "on", "On", true);

    auto& diodes = dynamic_cast<FloatParameter&> (*params[0]);
    EXPECT_EQ (diodes.getName (100), "# Diodes");
    EXPECT_EQ (diodes.getCurrentValueAsText(), "1.00");
    EXPECT_EQ (params[1]->getName (100), "Shift");
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "0.00");

    // Without functions the parameter still shows and reads text (JUCE's own way).
    EXPECT_NO_THROW (params[2]->getCurrentValueAsText());
    // Compares the number read from the text and not the text itself, so the count of decimals
    // JUCE shows does not matter.
    EXPECT_EQ (params[2]->getCurrentValueAsText().getFloatValue(), 1.5f);

    auto* plainBool = dynamic_cast<juce::AudioParameterBool*> (params[3].get());
    ASSERT_NE (plainBool, nullptr);
    EXPECT_TRUE (plainBool->get());
    // The plain bool must lack the modulation interface; code that finds modulatable parameters by
    // this cast will pass it over.
    EXPECT_EQ (dynamic_cast<ParamUtils::ModParameterMixin*> (plainBool), nullptr);
}

// Appending does not look for an identifier already in the list: both entries stay, so keeping
// identifiers unique is up to the caller.
TEST (ParamCreatorsTest, DuplicateIdentifiersAreAppendedAsGiven)
{
    ParameterList params;
    ParamUtils::createPercentParameter (params, { "mix", 0 }, "Mix", 0.5f);
    ParamUtils::createPercentParameter (params, { "mix", 0 }, "Mix again", 0.5f);
    ASSERT_EQ (params.size(), 2u);
    EXPECT_EQ (params[0]->getParameterID(), params[1]->getParameterID());
}
