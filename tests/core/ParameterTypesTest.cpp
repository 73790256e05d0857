/*
 * Checks the parameter classes themselves: how they report defaults, take modulation, show and
 * read text, and name their choices. Most parameters are built directly with a range or a list of
 * choices, and then queried through the same normalised interface a host uses. Two value paths run
 * side by side in the float class: get() gives the plain value, while getCurrentValue() adds the
 * modulation last applied. The discrete classes carry the modulation interface too but must ignore
 * what is sent through it.
 */
#include <thrum/core/ParamUtils.h>
#include <thrum/core/RhythmParameter.h>

#include <gtest/gtest.h>

using namespace ferrox;

namespace
{
/** The plain value a parameter would take for a typed text. */
float plainValueForText (const juce::RangedAudioParameter& param, const juce::String& text)
{
    return param.convertFrom0to1 (param.getValueForText (text));
}

// The enumerator names are test data, since the choice texts are made from them. The trailing
// comma must not add an empty fourth choice.
FERROX_NAMED_ENUM (TestShape, Sine, Square_Wave, Mode_1z5, )

struct TestProcessor
{
    // Declared inside a struct to show that the choice names can also be read from an enum nested
    // in a class.
    FERROX_NAMED_MEMBER_ENUM (Model, Plain, Two_Stage_Fuzz)
};

// Returning a braced list builds the parameter straight in the caller's variable, which matters
// because JUCE parameters cannot be copied.
FloatParameter makeFloat (juce::NormalisableRange<float> range, float defaultValue)
{
    return { juce::ParameterID { "float", 0 }, "Float", range, defaultValue, &ParamUtils::formatTwoDecimals, &ParamUtils::parseFloatText };
}
} // namespace

TEST (FloatParameterTest, DefaultIsReportedWithoutSnappingToTheInterval)
{
    struct Case
    {
        juce::NormalisableRange<float> range;
        float defaultValue;
        float expectedNormalised;
    };

    juce::NormalisableRange<float> symmetric { -1.0f, 1.0f, 0.0f, 0.5f, true };
    // The two lambdas must be inverses of each other: 25 maps to sqrt(0.25) = 0.5, and 0.5 maps
    // back to 100 * 0.25 = 25.
    juce::NormalisableRange<float> custom {
        0.0f, 100.0f,
        [] (float start, float end, float n) { return start + (end - start) * n * n; },
        [] (float start, float end, float v) { return std::sqrt ((v - start) / (end - start)); }
    };

    // Expected values are normalised. With skew 2, 0.5 becomes 0.5^2 = 0.25. In the symmetric
    // range, -0.5 is halfway between the middle and the lower end, and the skew of 0.5 acts on
    // that distance: 0.5 * (1 - sqrt(0.5)), about 0.146.
    const Case cases[] {
        { { 0.0f, 1.0f, 0.5f }, 0.3f, 0.3f },                   // the base would snap to 0.5
        { { 0.0f, 10.0f, 1.0f }, 2.5f, 0.25f },
        { { 0.0f, 1.0f, 0.0f, 2.0f }, 0.5f, 0.25f },             // skewed: proportion^skew
        { symmetric, -0.5f, 0.5f * (1.0f - std::sqrt (0.5f)) },  // symmetric, below the middle
        { symmetric, 0.0f, 0.5f },
        { custom, 25.0f, 0.5f },                                  // custom conversion function
        { { 0.0f, 1.0f }, 2.0f, 1.0f },                           // clamped to the range
    };

    for (const auto& c : cases)
    {
        auto param = makeFloat (c.range, c.defaultValue);
        EXPECT_NEAR (param.getDefaultValue(), c.expectedNormalised, 1.0e-6f) << "default " << c.defaultValue;
    }
}

TEST (FloatParameterTest, CurrentValueAddsModulationInTheNormalisedDomain)
{
    struct Case
    {
        juce::NormalisableRange<float> range;
        float value;
        double modulation;
        float expected;
    };

    // Modulation is added to the normalised value, not to the plain one. In the first row 9 of 10
    // is 0.9, plus 0.25 is 1.15, clamped to 1 and mapped back to 10; in the third, 0.5 + 0.1 = 0.6
    // gives 6.
    const Case cases[] {
        { { 0.0f, 10.0f }, 9.0f, 0.25, 10.0f }, // clamped at 1 before mapping back
        { { 0.0f, 10.0f }, 2.0f, -0.5, 0.0f },  // clamped at 0
        { { 0.0f, 10.0f }, 5.0f, 0.1, 6.0f },
        { { 0.0f, 10.0f }, 5.0f, 0.0, 5.0f },
        { { 20.0f, 20000.0f, 0.0f, 0.3f }, 1234.0f, 0.0, 1234.0f },
        { { 0.0f, 1.0f, 0.0f, 2.0f }, 0.25f, 0.25, std::sqrt (0.3125f) }, // 0.25^2 + 0.25, mapped back
    };

    for (const auto& c : cases)
    {
        auto param = makeFloat (c.range, c.value);
        param.applyMonophonicModulation (c.modulation);
        EXPECT_NEAR (param.getCurrentValue(), c.expected, 1.0e-3f) << "value " << c.value << " modulation " << c.modulation;
        // Modulation must stay out of the stored value, or it would end up in what the host reads
        // and saves.
        EXPECT_FLOAT_EQ (param.get(), c.value); // the plain value itself is untouched
    }
}

TEST (FloatParameterTest, TextIsTheUnitTextInFullWhateverLengthTheHostAsks)
{
    ParameterList params;
    ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -24.0f, 24.0f, -6.0f, -1000.0f);
    ParamUtils::createTimeMsParameter (params, { "time", 0 }, "Time", { 1.0f, 5000.0f }, 1500.0f);
    auto& gain = *params[0];
    auto& time = *params[1];

    // The second argument asks for at most 3 characters, yet the whole text has to come back: cut
    // short, it would lose its decimals and unit.
    EXPECT_EQ (gain.getText (gain.getValue(), 3), "-6.00 dB");
    EXPECT_EQ (gain.getCurrentValueAsText(), "-6.00 dB");
    EXPECT_EQ (time.getCurrentValueAsText(), "1.50 s");

    // What a time parameter shows sets the value it shows when typed back.
    EXPECT_NEAR (plainValueForText (time, "1.50 s"), 1500.0f, 1.0e-2f);
    EXPECT_NEAR (plainValueForText (time, "250.00 ms"), 250.0f, 1.0e-3f);
}

TEST (FloatParameterTest, MissingTextFunctionsFallBackToJuceDefaults)
{
    FloatParameter param { { "plain", 0 }, "Plain", { 0.0f, 10.0f }, 2.5f, nullptr, nullptr };
    EXPECT_NO_THROW (param.getCurrentValueAsText());
    // JUCE's default text may show more or fewer decimals, so only the number it holds is
    // compared.
    EXPECT_EQ (param.getCurrentValueAsText().getFloatValue(), 2.5f);
    EXPECT_NEAR (plainValueForText (param, "7.5"), 7.5f, 1.0e-5f);
}

TEST (ParameterTypesTest, OnlyContinuousParametersAcceptModulation)
{
    auto floatParam = makeFloat ({ 0.0f, 1.0f }, 0.5f);
    EXPECT_TRUE (floatParam.supportsMonophonicModulation());
    EXPECT_FALSE (floatParam.supportsPolyphonicModulation());
    // Polyphonic modulation is not supported, so this call has to leave the value at 0.5 and not
    // act as a monophonic one.
    floatParam.applyPolyphonicModulation (1, 0, 0, 60, 0.5);
    EXPECT_FLOAT_EQ (floatParam.getCurrentValue(), 0.5f);

    ChoiceParameter choice { { "choice", 0 }, "Choice", { "A", "B", "C" }, 1 };
    BoolParameter boolean { { "bool", 0 }, "Bool", true };
    EnumChoiceParameter<TestShape> shape { { "shape", 0 }, "Shape", TestShape::Sine };
    RhythmParameter rhythm { { "rhythm", 0 }, "Rhythm", Rhythms::delayRhythms(), Rhythms::half };

    // Held as the JUCE base class, which knows nothing of modulation; the cast in the loop moves
    // sideways to the mixin each of these classes also inherits.
    for (auto* param : std::initializer_list<juce::RangedAudioParameter*> { &choice, &boolean, &shape, &rhythm })
    {
        auto* modulatable = dynamic_cast<ParamUtils::ModParameterMixin*> (param);
        ASSERT_NE (modulatable, nullptr);

        // Taken before the calls, because a class may be asked to modulate although it reports no
        // support, and its value must then stay exactly as it was.
        const auto valueBefore = param->getValue();
        EXPECT_FALSE (modulatable->supportsMonophonicModulation()) << param->getName (100);
        EXPECT_FALSE (modulatable->supportsPolyphonicModulation()) << param->getName (100);
        modulatable->applyMonophonicModulation (0.5);
        modulatable->applyPolyphonicModulation (1, 0, 0, 60, 0.5);
        EXPECT_EQ (param->getValue(), valueBefore);
    }
}

TEST (ParameterTypesTest, PercentParametersSpanZeroToOneOrMinusOneToOne)
{
    PercentParameter unipolar { { "mix", 0 }, "Mix", 0.25f };
    PercentParameter bipolar { { "pan", 0 }, "Pan", -0.5f, true };

    EXPECT_EQ (unipolar.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (bipolar.getNormalisableRange().start, -1.0f);
    EXPECT_EQ (bipolar.getNormalisableRange().end, 1.0f);
    EXPECT_EQ (unipolar.getCurrentValueAsText(), "25%");
    EXPECT_EQ (bipolar.getCurrentValueAsText(), "-50%");
    // In the bipolar range "50%" is the plain value 0.5, which is 0.75 normalised; mapping it back
    // gives 0.5 again.
    EXPECT_NEAR (plainValueForText (bipolar, "50%"), 0.5f, 1.0e-6f);
}

TEST (EnumChoiceParameterTest, ChoicesAreTheEnumeratorNamesThroughTheCharacterMap)
{
    EnumChoiceParameter<TestShape> byDefault { { "shape", 0 }, "Shape", TestShape::Square_Wave };
    // Without a map of its own the parameter turns underscores into spaces and leaves other
    // characters alone, hence the z still in "Mode 1z5".
    EXPECT_EQ (byDefault.choices, juce::StringArray ({ "Sine", "Square Wave", "Mode 1z5" }));
    EXPECT_EQ (byDefault.getIndex(), 1);
    EXPECT_EQ (byDefault.get(), TestShape::Square_Wave);

    // Enumerators cannot contain a dot, so the z stands in for it and this map puts it back,
    // turning Mode_1z5 into "Mode 1.5".
    EnumChoiceParameter<TestShape> mapped { { "shape", 0 }, "Shape", TestShape::Mode_1z5, { { '_', ' ' }, { 'z', '.' } } };
    EXPECT_EQ (mapped.choices, juce::StringArray ({ "Sine", "Square Wave", "Mode 1.5" }));
    EXPECT_EQ (mapped.getIndex(), 2);

    EnumChoiceParameter<TestProcessor::Model> model { { "model", 0 }, "Model", TestProcessor::Model::Plain };
    EXPECT_EQ (model.choices, juce::StringArray ({ "Plain", "Two Stage Fuzz" }));
    // The setter expects a normalised value, so index 1 is converted first; with two choices it
    // becomes 1.0.
    model.setValueNotifyingHost (model.convertTo0to1 (1.0f));
    EXPECT_EQ (model.get(), TestProcessor::Model::Two_Stage_Fuzz);
}

TEST (RhythmParameterTest, ChoicesAreLabelsAndTheDefaultIsFoundByTempoFactor)
{
    RhythmParameter byHalf { { "rhythm", 0 }, "Rhythm", Rhythms::delayRhythms(), Rhythms::half };
    EXPECT_EQ (byHalf.choices, juce::StringArray ({ "1/2", "1/4", "1/8", "1/8 D" }));
    EXPECT_EQ (byHalf.getIndex(), 0);

    // Neither name nor label of this default is in the list. Its factor of 0.75 matches the dotted
    // eighth, the fourth entry, so index 3 is selected and getRhythm returns the list's own entry.
    RhythmParameter byFactor { { "rhythm", 0 }, "Rhythm", Rhythms::delayRhythms(), Rhythm { "Other", "x", 0.75 } };
    EXPECT_EQ (byFactor.getIndex(), 3);
    EXPECT_EQ (byFactor.getRhythm().name, "Eighth Dot");

    // No entry has a factor of 4, and the first choice is then used.
    RhythmParameter noMatch { { "rhythm", 0 }, "Rhythm", Rhythms::delayRhythms(), Rhythm { "Whole", "1/1", 4.0 } };
    EXPECT_EQ (noMatch.getIndex(), 0);

    // At 120 BPM a quarter note lasts half a second.
    EXPECT_DOUBLE_EQ (Rhythms::quarter.getTimeSeconds (120.0), 0.5);
    EXPECT_DOUBLE_EQ (Rhythms::half.getTimeSeconds (120.0), 1.0);
    // The factor counts quarter notes, so the time is 60 / BPM * factor: 0.5 s * 0.75 = 0.375 s
    // here, and at 90 BPM an eighth is 2/3 s * 0.5 = 1/3 s.
    EXPECT_DOUBLE_EQ (Rhythms::eighthDot.getTimeSeconds (120.0), 0.375);
    EXPECT_DOUBLE_EQ (Rhythms::eighth.getTimeSeconds (90.0), 1.0 / 3.0);
}
