/*
 * Reduces pushed samples to minimum and maximum pairs in one ring per channel and paints each ring
 * as a filled envelope. pushSample feeds the rings, a timer runs while the view is visible, and
 * paint copies the rings before drawing. ringLock guards resizing, clearing and copying, but
 * pushSample does not take it. Calling reserveBufferSize before setBufferSize lets later size
 * changes reuse the memory.
 */
#include "WaveformView.h"

namespace ferrox
{
template <size_t numChannels>
void WaveformView<numChannels>::ChannelInfo::clear() noexcept
{
    // The ring keeps its size and write position. With subSample at 0, the next sample stores one
    // empty pair and starts a new block.
    std::fill (levels.begin(), levels.end(), juce::Range<float>());
    value = {};
    subSample = 0;
}

template <size_t numChannels>
void WaveformView<numChannels>::ChannelInfo::setSize (int size)
{
    // Pairs below the new size are kept, and added ones start empty. A write position past the end
    // goes back to 0: 700 does so when the size becomes 512, while 300 stays.
    levels.resize ((size_t) size);
    if (nextSample >= size)
        nextSample = 0;
}

template <size_t numChannels>
void WaveformView<numChannels>::ChannelInfo::pushSample (float sample) noexcept
{
    // The sample that closes a block also opens the next one. With samplesPerBlock at 4, it sets
    // the count to 4, the next three samples widen the range, and the fourth brings the count to 0
    // and stores a pair covering 4 samples.
    if (--subSample <= 0)
    {
        auto next = nextSample.load() + 1;
        if (next >= (int) levels.size())
            next = 0;

        levels[(size_t) next] = value;
        // The index is published after the pair is written, so it names the slot filled last.
        nextSample = next;
        subSample = owner.samplesPerBlock;
        value = { sample, sample };
    }
    else
    {
        value = value.getUnionWith (sample);
    }
}

template <size_t numChannels>
WaveformView<numChannels>::WaveformView()
    : channels (makeChannels (std::make_index_sequence<numChannels>()))
{
    for (auto& channel : channels)
        channel.setSize (numSamples);

    startTimer (repaintPeriodMs);
    setOpaque (false);
}

template <size_t numChannels>
WaveformView<numChannels>::~WaveformView()
{
    stopTimer();
}

template <size_t numChannels>
void WaveformView<numChannels>::reserveBufferSize (int maxNumSamples)
{
    const juce::SpinLock::ScopedLockType lock (ringLock);
    // The reservation only grows; a smaller request leaves it as it is.
    reservedSize = juce::jmax (reservedSize, maxNumSamples);
    for (auto& channel : channels)
        channel.levels.reserve ((size_t) reservedSize);

    // Paint copies the rings while holding the lock: with room for the
    // largest ring that copy never allocates while a prepare waits.
    for (auto& painted : paintedLevels)
        painted.reserve ((size_t) reservedSize);
}

template <size_t numChannels>
void WaveformView<numChannels>::setBufferSize (int newNumSamples)
{
    // An empty ring would leave pushSample no pair to write; a size within
    // the reserved capacity resizes without reallocating.
    newNumSamples = juce::jmax (1, newNumSamples);
    // After reserving 1024, a request for 2000 gives 1024. Until something has been reserved there
    // is no upper limit.
    if (reservedSize > 0)
        newNumSamples = juce::jmin (newNumSamples, reservedSize);

    const juce::SpinLock::ScopedLockType lock (ringLock);
    numSamples = newNumSamples;
    for (auto& channel : channels)
        channel.setSize (newNumSamples);
}

template <size_t numChannels>
void WaveformView<numChannels>::pushSample (int channel, float sample) noexcept
{
    channels[(size_t) channel].pushSample (sample);
}

template <size_t numChannels>
std::vector<juce::Range<float>> WaveformView<numChannels>::getLevels (int channel) const
{
    const juce::SpinLock::ScopedLockType lock (ringLock);
    return channels[(size_t) channel].levels;
}

template <size_t numChannels>
void WaveformView<numChannels>::visibilityChanged()
{
    if (isVisible())
    {
        // The timer was stopped when the view was hidden, so showing it has to start it again.
        startTimer (repaintPeriodMs);
        return;
    }

    {
        // Clearing on hiding keeps old audio from appearing when the view is shown again. The
        // inner scope releases the lock before the timer is stopped.
        const juce::SpinLock::ScopedLockType lock (ringLock);
        for (auto& channel : channels)
            channel.clear();
    }
    stopTimer();
}

template <size_t numChannels>
void WaveformView<numChannels>::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    {
        // A prepare that is reallocating the rings holds the lock; this frame
        // then shows what was copied last time.
        const juce::SpinLock::ScopedTryLockType lock (ringLock);
        // The levels and the index are copied under the same lock, so the index fits the size of
        // the copied ring. Drawing then works on the copies, with the lock released.
        if (lock.isLocked())
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                paintedLevels[ch] = channels[ch].levels;
                paintedNextSample[ch] = channels[ch].nextSample.load();
            }
        }
    }

    const auto area = getLocalBounds().toFloat();
    for (size_t ch = 0; ch < numChannels; ++ch)
        plotChannel ((int) ch, g, area, paintedLevels[ch].data(), (int) paintedLevels[ch].size(), paintedNextSample[ch]);
}

template <size_t numChannels>
juce::Path WaveformView<numChannels>::makeEnvelopePath (const juce::Range<float>* levels, int numLevels, int nextSample)
{
    juce::Path path;
    if (numLevels <= 0)
        return path;

    // Reading starts at nextSample and wraps: with 4 pairs and nextSample at 2, the order is 2, 3,
    // 0, 1.
    const auto at = [&] (int i) { return levels[(nextSample + i) % numLevels]; };

    // The path runs left to right along the maxima, then back along the minima, so closing it
    // encloses the area between them. Values are negated because y grows downwards on screen.
    path.startNewSubPath (0.0f, -at (0).getEnd());
    for (int i = 1; i < numLevels; ++i)
        path.lineTo ((float) i, -at (i).getEnd());

    for (int i = numLevels - 1; i >= 0; --i)
        path.lineTo ((float) i, -at (i).getStart());

    return path;
}

template <size_t numChannels>
void WaveformView<numChannels>::plotChannel (int, juce::Graphics& g, juce::Rectangle<float> area,
                                             const juce::Range<float>* levels, int numLevels, int nextSample)
{
    g.setColour (juce::Colours::black);

    auto path = makeEnvelopePath (levels, numLevels, nextSample);
    path.closeSubPath();

    // An empty ring gives an empty path, and returning here also avoids building a transform with
    // a source width of 0.
    if (g.isClipEmpty() || path.isEmpty())
        return;

    // Maps x from 0 to numLevels onto the width and y from -1 to 1 onto the height. A maximum of
    // 0.5 is stored as -0.5 and lands a quarter of the way down.
    g.fillPath (path, juce::AffineTransform::fromTargetPoints (0.0f, -1.0f, area.getX(), area.getY(),
                                                               0.0f, 1.0f, area.getX(), area.getBottom(),
                                                               (float) numLevels, -1.0f, area.getRight(), area.getY()));
}

// The member functions are defined in this source file, so any other channel count needs its own
// instantiation here to link.
template class WaveformView<2>;
} // namespace ferrox
