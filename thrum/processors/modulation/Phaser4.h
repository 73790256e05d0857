#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/ChoiceParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/LookupTableTransform.h>
#include <thrum/graph/BaseProcessor.h>

#include "ModulationPorts.h"
#include "PhaserAllPass.h"

/**
    "Phaser4": four identical inverting first-order all-pass stages whose
    resistance an LFO sweeps, with the output of the last stage fed back into
    the input of the stage "fb_stage" names, a soft saturation at the end of
    each group of stages, and a linear mix with the dry signal.

    Ports: audio in and out on 0, modulation in and out on 1 (the
    ModulationPorts convention); a cable on input 1 is used as it comes,
    without clipping, and the LFO's shaping table bends the internal LFO
    only. The stage components "R6" and "C1" are netlist quantities.
*/
class Phaser4 : public BaseProcessor
{
public:
    explicit Phaser4 (juce::UndoManager* undoManager = nullptr);
    ~Phaser4() override = default;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Modulation; }

    /** States written by 1.2.0 and before had no dry mix: they load fully wet. */
    void fromXML (const juce::XmlElement* xml, const ferrox::Version& version, bool loadPosition) override;

    /** Those versions can only mean fully wet: any other mix is refused. */
    std::optional<PlainValues> storedFormForVersion (const ferrox::Version& version, PlainValues intended) const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    /** The newest version whose states get "mix" set to 1 when loaded. */
    static const ferrox::Version lastVersionWithoutMix;

    /** The stage network of both channels: one pair of sections per "fb_stage" choice. */
    struct Stages
    {
        /** In double precision: in single, the sections' coincident poles leave the unit circle from about 384 kHz on. */
        template <int N>
        using Section = ferrox::modulation::AllPassSection<N, double>;

        struct Channel
        {
            // Index 0: stage 1 | stages 2-4; 1: stages 1-2 | 3-4; 2: stages 1-3 | stage 4.
            Section<1> first0;
            Section<3> second0;
            Section<2> first1;
            Section<2> second1;
            Section<3> first2;
            Section<1> second2;
        };

        void prepare (float sampleRate) noexcept;
        void setResistance (float newR) noexcept;
        void setCapacitance (float newC) noexcept;
        void updatePrewarp() noexcept;

        std::array<Channel, 2> channels;
        float R = 24000.0f;
        float C = 4.7e-8f;
        float fs = 48000.0f;
        float K = 1.0f;
    };

    [[nodiscard]] const Stages& getStages() const noexcept { return stages; }

private:
    void runLfo (float* destination, int numSamples) noexcept;
    void processChannel (int channel, const float* input, float* output, int numSamples, int fbStage) noexcept;

    ferrox::FloatParameter* rateParam = nullptr;
    ferrox::ChoiceParameter* fbStageParam = nullptr;
    ferrox::BoolParameter* stereoParam = nullptr;
    juce::RangedAudioParameter* mixParam = nullptr;

    ferrox::SmoothedBufferValue<float> depth;
    ferrox::SmoothedBufferValue<float> feedback;
    ferrox::SmoothedBufferValue<float> dry;
    ferrox::SmoothedBufferValue<float> wet;

    // The triangle LFO: the slope of a parabola in the phase.
    float lastParabola = 0.0f;
    float phase = -1.0f;
    float phaseIncrement = 0.0f;
    float slopeScale = 0.0f;
    float lastRate = 0.0f;
    float lfoSampleRate = 44100.0f;

    ferrox::LookupTableTransform<float> shapingTable;
    std::vector<float> control;

    Stages stages;
    ferrox::modulation::ModulationPorts ports;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Phaser4)
};
