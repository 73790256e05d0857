#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/MatchedFilterDesign.h>
#include <thrum/graph/BaseProcessor.h>

/**
    "Graphic EQ": six peaking bands at fixed frequencies, each with +-12 dB of
    boost or cut. A band's bandwidth follows its gain (narrow at large boost or
    cut, wide near 0 dB), and boost and cut are mirror images of each other.
    Gain moves ramp linearly in dB over 50 ms.
*/
class GraphicEQ : public BaseProcessor
{
public:
    static constexpr int numBands = 6;
    static constexpr std::array<float, numBands> bandFrequenciesHz { 100.0f, 220.0f, 500.0f, 1000.0f, 2200.0f, 5000.0f };

    explicit GraphicEQ (juce::UndoManager* undoManager = nullptr);
    ~GraphicEQ() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Tone; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    /** Bandwidth law: the band's Q for a gain in dB, about 0.378 at 0 dB and 2.0 at +-12 dB. */
    static float adaptiveQ (float gainDB) noexcept;

    /** One second-order section in transposed direct form II, for one channel. */
    struct Section
    {
        float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;

        /** The peaking response of a band at frequencyHz for a gain in dB, matched to its analog prototype up to near Nyquist. */
        static ferrox::matched::SecondOrder designPeaking (float gainDB, float frequencyHz, float sampleRate) noexcept;

        void setPeakingCoefficients (float gainDB, float frequencyHz, float sampleRate) noexcept
        {
            setCoefficients (designPeaking (gainDB, frequencyHz, sampleRate));
        }

        void setCoefficients (const ferrox::matched::SecondOrder& c) noexcept
        {
            a0 = 1.0f;
            b0 = (float) c.b0;
            b1 = (float) c.b1;
            b2 = (float) c.b2;
            a1 = (float) c.a1;
            a2 = (float) c.a2;
        }

        inline float process (float x) noexcept
        {
            const auto y = b0 * x + z1;
            z1 = b1 * x + z2 - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void reset() noexcept { z1 = z2 = 0.0f; }
    };

    /** The six bands of one channel. */
    struct BandFilterArray
    {
        std::array<Section, numBands> sections;
    };

    using GainSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A band's gain smoother of one channel, exposed so that tests can follow a ramp. */
    [[nodiscard]] const GainSmoother& getGainSmoother (int channel, int band) const
    {
        return gainSmoothers[(size_t) channel][(size_t) band];
    }

private:
    std::array<ferrox::FloatParameter*, numBands> gainParams {};
    std::array<BandFilterArray, 2> filters;
    std::array<std::array<GainSmoother, numBands>, 2> gainSmoothers;

    /** Each band's designs over its gain range, for the ramps, which change the coefficients every sample. */
    std::array<ferrox::matched::CoefficientTable<5>, numBands> rampDesigns;
    float fs = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQ)
};
