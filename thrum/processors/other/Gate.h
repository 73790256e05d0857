#pragma once

#include <thrum/core/FloatParameter.h>
#include <thrum/dsp/LevelDetector.h>
#include <thrum/graph/BaseProcessor.h>

#include <juce_dsp/juce_dsp.h>

/**
    "Gate": a noise gate, in place.

    A fast peak follower on the signed mean of the channels detects the
    signal (so channels in opposite phase cancel and keep the gate closed).
    A state machine turns the detected level into a 0/1 target: a closed gate
    opens at the first level strictly above the threshold; an open gate moves
    to hold at the first fall of the level; in hold the gate closes once the
    hold time has run since that fall and the level is below the threshold.
    A second follower with the attack and release times smooths the target
    into the gain; a 20 ms linear make-up gain follows.
*/
class Gate : public BaseProcessor
{
public:
    explicit Gate (juce::UndoManager* undoManager = nullptr);
    ~Gate() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    enum class State
    {
        open = 0,
        hold = 1,
        closed = 2,
    };

    /** The presence detector's fixed attack; its release is four times the gate's attack. */
    static constexpr float detectorAttackMs = 0.01f;

    [[nodiscard]] State getState() const noexcept { return gate.state; }

private:
    /** Detection, the state machine and the gain, carried across blocks. */
    struct GateState
    {
        void prepare (double sampleRate, int samplesPerBlock);

        /** Turns the detected levels in levelAndGain into gains, in place. */
        void computeGains (int numSamples) noexcept;

        float threshold = 1.0f;
        float holdTimeMs = 0.0f;
        ferrox::LevelDetector<float> detector;
        ferrox::LevelDetector<float> gainSmoother;
        float previousLevel = 0.0f;
        State state = State::closed;
        float holdCounterMs = 0.0f;
        float msPerSample = 0.0f;
        juce::AudioBuffer<float> levelAndGain;
    };

    ferrox::FloatParameter* threshParam = nullptr;
    ferrox::FloatParameter* attackParam = nullptr;
    ferrox::FloatParameter* holdParam = nullptr;
    ferrox::FloatParameter* releaseParam = nullptr;
    ferrox::FloatParameter* makeupParam = nullptr;

    juce::AudioBuffer<float> monoBuffer;
    GateState gate;
    juce::dsp::Gain<float> makeupGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gate)
};
