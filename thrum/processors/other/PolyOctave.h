#pragma once

#include <thrum/core/SmoothedBufferValue.h>
#include <thrum/dsp/SampleBuffer.h>
#include <thrum/dsp/WDFOmega.h>
#include <thrum/graph/BaseProcessor.h>
#include <thrum/processors/common/FirstOrderHighPass.h>

#include <array>
#include <vector>

/**
    "Poly Octave": a polyphonic octave generator with four outputs.

    Two banks of 44 complex band-pass filters on the ERB-number scale split
    the input into analytic band signals. Squaring a band's complex signal
    (first bank) doubles its frequency and cubing it (second bank) triples
    it; the magnitude is divided back out so each band keeps its level. A
    two-head delay line read at half speed makes the octave below. Output 0
    is the mix of the dry signal and the three voices, each at its own
    level; outputs 1 to 3 carry the voices alone.
*/
class PolyOctave : public BaseProcessor
{
public:
    explicit PolyOctave (juce::UndoManager* undoManager = nullptr);
    ~PolyOctave() override;

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    juce::String getPortName (int portIndex, bool isInput) const override;

    void prepare (double sampleRate, int samplesPerBlock) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;
    void processAudioBypassed (juce::AudioBuffer<float>& buffer) override;

    enum OutputPort
    {
        mixPort = 0,
        upTwoOctavesPort, // the second bank (frequency x 3)
        upOctavePort, // the first bank (frequency x 2)
        downOctavePort, // the pitch shifter
        numOutputPorts
    };

    static constexpr int maxChannels = 2;
    static constexpr int numBands = 44;
    static constexpr int numRecords = numBands / 2;

    /** The tuning of one bank: frequency divisor, first ERB number, spacing divisor. */
    struct BankTuning
    {
        double divisor;
        double firstErbNumber;
        double spacingDivisor;
    };
    static constexpr BankTuning bank1Tuning { 2.0, 5.0, 6.0 };
    static constexpr BankTuning bank2Tuning { 3.0, 7.0, 4.0 };

    /** The centre of band k on the ERB-number scale (before the division by the bank's divisor), in Hz. */
    static double bandCentreHz (const BankTuning& tuning, int band) noexcept;

    /**
        The highest frequency, as a fraction of the processing rate, to which
        a band may be tuned: above it the bilinear design is no band-pass any
        more, and the band is left silent.
    */
    static constexpr double highestTuningRatio = 0.45;

private:
    using Pair = ferrox::Omega::PairBatch<double>;

    /** Two bands side by side, one per lane, of one (real or imaginary) fourth-order filter. */
    struct FilterRecord
    {
        std::array<Pair, 5> b { Pair (0.0), Pair (0.0), Pair (0.0), Pair (0.0), Pair (0.0) };
        std::array<Pair, 5> a { Pair (1.0), Pair (0.0), Pair (0.0), Pair (0.0), Pair (0.0) };
        std::array<Pair, 4> z { Pair (0.0), Pair (0.0), Pair (0.0), Pair (0.0) };
    };

    struct FilterBank
    {
        std::array<std::array<FilterRecord, numRecords>, maxChannels> real;
        std::array<std::array<FilterRecord, numRecords>, maxChannels> imag;
    };

    struct ShifterHead
    {
        std::vector<double> ring; // 2 x size, each sample written twice so a read never wraps
        int writeIndex = 0;
        double readPosition = 0.0;
        int size = 0;
        double sizeD = 0.0;
        double speed = 0.5;
    };

    static void designBank (FilterBank& bank, const BankTuning& tuning, double sampleRate);
    template <int power>
    static void processBank (FilterBank& bank, int channel, const double* x, double* lanes, int numSamples) noexcept;
    void processOctaveDown (int channel, const double* x, double* y, int numSamples) noexcept;
    void reserve (int samplesPerBlock);

    std::array<ferrox::SmoothedBufferValue<double>, 4> levels; // "down_octave", "dry", "up_octave", "up2_octave"

    ferrox::SampleBuffer<double> dryBuffer; // then the mix
    ferrox::SampleBuffer<double> bank1Buffer; // two lanes per sample
    ferrox::SampleBuffer<double> bank2Buffer; // two lanes per sample
    ferrox::SampleBuffer<double> downBuffer;
    int reservedSamples = 0;

    FilterBank bank1, bank2;
    std::array<std::array<ShifterHead, 2>, maxChannels> shifter;

    std::array<ferrox::processors::FirstOrderHighPass, numOutputPorts> dcBlockers;
    std::array<juce::AudioBuffer<float>, numOutputPorts> outputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyOctave)
};
