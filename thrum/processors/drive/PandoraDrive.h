#pragma once

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/core/SmoothedGain.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>
#include <thrum/processors/common/VactrolModel.h>

#include "PandoraCircuit.h"

#include <array>
#include <atomic>

/**
    "Dedozid Ozore": an opto-coupled clipping drive. The input gain feeds a
    biased op-amp stage whose feedback resistance is an optical cell (in
    parallel with R5 and the drive pot), clipped to its rails, into a diode
    pair; a first-order low cut follows. The cell follows a quarter of the
    channel mean of the gained input, so louder playing raises the gain; a
    Level cable into input 1 takes the cell's place. Output 1 (Level) carries
    the cell's level. "Forbidden Mode" leaves the cell alone in the feedback
    path, so the drive knob does nothing.

    Ports: inputs {Audio, Level}, outputs {Audio, Level}. The ten circuit
    values are editable in the netlist and saved in "circuit_elements".
*/
class Pandora_Drive : public BaseProcessor
{
public:
    explicit Pandora_Drive (juce::UndoManager* undoManager = nullptr);
    ~Pandora_Drive() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Drive; }
    bool getCustomComponents (juce::OwnedArray<juce::Component>& components, ferrox::HostContextProvider& hostContextProvider) override;
    juce::LookAndFeel* getCustomLookAndFeel() const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    static constexpr int audioPort = 0;
    static constexpr int levelPort = 1;

    /**
        Seconds of silence the prepare runs, at every rate. The circuits start
        at their bias point, so it settles what is left (the low cut at its
        corner) and carries the controls through their ramps.
    */
    [[nodiscard]] double getWarmUpSeconds() const noexcept;

    /** The drive pot's resistance at the knob's full turn. */
    static constexpr float drivePotOhms = 4000.0f;

    [[nodiscard]] const ferrox::drive::PandoraCircuit& getCircuit (int channel) const { return circuits[(size_t) channel]; }
    [[nodiscard]] const ferrox::opto::VactrolModel& getCell() const noexcept { return cell; }

    /** The cell's level u (in units of the input) shaped into [0, 1): y = (0.18342824 u^2 + 1) u, y / sqrt (y^2 + 1). */
    static float shapeLevel (float u) noexcept;

private:
    void setGainTarget();
    void snapGain();
    void setCellSpeed();
    void advanceSmoothers (int numSamples);
    void fillLevelFromCell (int numSamples);
    void fillLevelFromCable (int numSamples, bool clip);
    void runCircuits (int numSamples);
    void runLowCut (int numSamples);
    void publishOutputs();

    ferrox::FloatParameter* gainParam = nullptr;
    ferrox::FloatParameter* speedParam = nullptr;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother;
    ferrox::SmoothedBufferValue<float, juce::ValueSmoothingTypes::Multiplicative> lowCutSmoother;
    ferrox::BoolParameter* forbiddenParam = nullptr;

    ferrox::SmoothedGain gainStage;
    std::atomic<float> gainSnapValue { 1.0f }; // the gain stage's smoother snaps to this

    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> levelBuffer;
    ferrox::opto::VactrolModel cell;
    std::array<ferrox::drive::PandoraCircuit, 2> circuits;
    ferrox::processors::FirstOrderHighPass lowCut;
    float sampleRate = 48000.0f;

    bool warmingUp = false;
    juce::AudioBuffer<float> warmUpBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pandora_Drive)
};
