#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace ferrox
{
/**
    A scrolling display of several signals drawn over each other. The audio
    thread pushes samples; each channel keeps a ring of minimum/maximum pairs,
    one pair per samplesPerBlock samples, and the view repaints itself every
    33 ms. Subclasses style each trace through plotChannel.

    setBufferSize and setSamplesPerBlock belong to the owner's prepare step,
    which never runs while the owner pushes samples; an owner whose prepare
    can run on the audio thread reserves the rings' largest size first. Paint never reads a ring
    that setBufferSize is reallocating: both take the rings' lock, and paint
    only tries it (drawing the copy it made last time when the lock is busy).
*/
template <size_t numChannels>
class WaveformView : public juce::Component,
                     private juce::Timer
{
public:
    WaveformView();
    ~WaveformView() override;

    /**
        Pairs shown per channel: rings are cut or extended with zero pairs.
        Within the capacity reserved by reserveBufferSize this never
        allocates; sizes beyond that capacity are clamped to it, and sizes
        below 1 give 1.
    */
    void setBufferSize (int newNumSamples);

    /**
        Reserves rings of up to maxNumSamples pairs, so that setBufferSize can
        then run on the audio thread without allocating. Message thread,
        before the owner's first prepare; it may only grow the capacity.
    */
    void reserveBufferSize (int maxNumSamples);

    /** The largest size setBufferSize gives without allocating; 0 when nothing was reserved. */
    int getReservedBufferSize() const noexcept { return reservedSize; }

    /** Input samples folded into one pair. */
    void setSamplesPerBlock (int newSamplesPerBlock) noexcept { samplesPerBlock = newSamplesPerBlock; }

    /** Audio thread: one input sample of a channel. Constant time, no allocation. */
    void pushSample (int channel, float sample) noexcept;

    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

    /** Draws one channel's ring; levels[nextSample] is its newest pair. */
    virtual void plotChannel (int channel, juce::Graphics& g, juce::Rectangle<float> area,
                              const juce::Range<float>* levels, int numLevels, int nextSample);

    int getBufferSize() const noexcept { return numSamples; }
    int getSamplesPerBlock() const noexcept { return samplesPerBlock; }

    /** The newest pair's index and the pairs of a channel (message thread, for inspection). */
    int getNextSample (int channel) const noexcept { return channels[(size_t) channel].nextSample.load(); }
    std::vector<juce::Range<float>> getLevels (int channel) const;

    juce::Colour backgroundColour { 0xfff5f5f5 };

    static constexpr int repaintPeriodMs = 33;

protected:
    /**
        The envelope path of a ring from its oldest pair on: maxima from left
        to right, then minima back, with values negated (so that a transform
        can put positive values at the top), one unit in x per pair.
    */
    static juce::Path makeEnvelopePath (const juce::Range<float>* levels, int numLevels, int nextSample);

private:
    struct ChannelInfo
    {
        explicit ChannelInfo (WaveformView& view) : owner (view) {}

        void clear() noexcept;
        void setSize (int size);
        void pushSample (float sample) noexcept;

        WaveformView& owner;
        std::vector<juce::Range<float>> levels;
        juce::Range<float> value;
        std::atomic<int> nextSample { 0 };
        std::atomic<int> subSample { 0 };
    };

    template <size_t... I>
    std::array<ChannelInfo, numChannels> makeChannels (std::index_sequence<I...>)
    {
        return { { ((void) I, ChannelInfo (*this))... } };
    }

    void timerCallback() override { repaint(); }

    int numSamples = 1024;
    int samplesPerBlock = 256;
    int reservedSize = 0;
    std::array<ChannelInfo, numChannels> channels;

    /** Guards the rings' storage between setBufferSize and the message thread's readers. */
    juce::SpinLock ringLock;

    /** What paint last copied out of the rings, with each ring's newest index. */
    std::array<std::vector<juce::Range<float>>, numChannels> paintedLevels;
    std::array<int, numChannels> paintedNextSample {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};

extern template class WaveformView<2>;
} // namespace ferrox
