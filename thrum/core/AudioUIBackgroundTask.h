#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ferrox
{
namespace detail
{
/**
    A client of the one "Audio UI Background Thread" of the process.

    The thread is shared through a weak reference: the first task creates it,
    the last task to go destroys it. It runs only while at least one task is
    among its clients and is stopped as soon as the last one leaves.

    Joining and leaving the thread (addToThread, removeFromThread) are
    message-thread operations: leaving waits for a slice of this task that is
    running, so it must never be done from the audio thread.
*/
class TimeSliceBackgroundTask : public juce::TimeSliceClient
{
public:
    /** The shared thread; only its name is its own. */
    class TimeSliceThread : public juce::TimeSliceThread
    {
    public:
        TimeSliceThread();
        ~TimeSliceThread() override;
    };

    TimeSliceBackgroundTask();
    ~TimeSliceBackgroundTask() override;

    int useTimeSlice() override { return runSlice(); }

    /** One analysis slice; returns the milliseconds to wait before the next one. */
    virtual int runSlice() = 0;

    /** The thread this task shares with every other task of the process. */
    TimeSliceThread& getBackgroundThread() noexcept { return *thread; }

    /** True while some task of the process holds the shared thread. */
    static bool isSharedThreadAlive();

protected:
    /** Joins the thread's clients (once) and starts the thread when it is idle. Message thread. */
    void addToThread();

    /** Leaves the thread's clients, waiting for a running slice; stops the thread when it has no client left. Message thread. */
    void removeFromThread();

    bool isOnThread() const;

private:
    std::shared_ptr<TimeSliceThread> sharedThread;
    TimeSliceThread* thread = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TimeSliceBackgroundTask)
};
} // namespace detail

/**
    Analysis of recent audio for display, done away from the audio thread.

    The audio thread pushes mono blocks into a ring that holds every sample
    twice, H samples apart, so that the newest dataSize samples can always be
    copied out as one contiguous stretch. The shared background thread copies
    them into a scratch buffer and hands it to runTask.

    Threads:
    - prepare may be called on the audio thread (the graph re-prepares its
      processors there when the oversampling changes). It never waits for a
      slice and never changes the thread's client list: when a slice is running
      the new sizes are handed to the background thread, which applies them
      before its next copy. Until they are applied, pushed samples are dropped.
    - setShouldBeRunning, resetRing, construction and destruction are message
      thread operations.
    - pushSamples is the audio thread's only operation: no lock, no allocation.
*/
template <typename BackgroundTaskType>
class AudioUIBackgroundTask : public BackgroundTaskType
{
public:
    AudioUIBackgroundTask() = default;

    ~AudioUIBackgroundTask() override
    {
        // Leave before our buffers go; subclasses with analysis state of their
        // own call stopRunning in their destructors for the same reason.
        stopRunning();
    }

    /** Sizes the ring and scratch buffer for a new rate and block size. Any thread that also runs pushSamples. */
    void prepare (double sampleRate, int samplesPerBlock)
    {
        pendingSampleRate.store (sampleRate);
        pendingBlockSize.store (samplesPerBlock);
        isPrepared.store (false);
        pendingPrepare.store (true);

        const juce::SpinLock::ScopedTryLockType sliceLock (sliceMutex);
        if (sliceLock.isLocked())
            applyPendingPrepare();
        // Otherwise a slice is running; it applies the new sizes before it copies again.
    }

    /** Analysis wanted (an editor shows it) or not. Message thread. */
    void setShouldBeRunning (bool shouldRun)
    {
        shouldBeRunning.store (shouldRun);
        if (shouldRun)
        {
            // A task that is not prepared yet skips its slices until it is.
            this->addToThread();
            return;
        }

        stopRunning();
    }

    bool getShouldBeRunning() const noexcept { return shouldBeRunning.load(); }
    bool getIsPrepared() const noexcept { return isPrepared.load(); }

    /** Copies a mono block into the ring. Audio thread; blocks longer than the ring keep their newest samples. */
    void pushSamples (const float* samples, int numSamples) noexcept
    {
        if (! isPrepared.load (std::memory_order_acquire) || numSamples <= 0)
            return;

        if (numSamples > ringSize)
        {
            samples += numSamples - ringSize;
            numSamples = ringSize;
        }

        const auto total = totalWritten.load (std::memory_order_relaxed);
        const auto w = (int) (total % ringSize);
        auto* ring = data.data();
        const auto firstPart = juce::jmin (numSamples, ringSize - w);
        std::copy (samples, samples + firstPart, ring + w);
        std::copy (samples, samples + firstPart, ring + w + ringSize);
        std::copy (samples + firstPart, samples + numSamples, ring);
        std::copy (samples + firstPart, samples + numSamples, ring + ringSize);

        totalWritten.store (total + numSamples, std::memory_order_release);
    }

    /**
        Empties the ring as the analysis sees it, then lets the subclass clear
        its results. Only the write count is touched: the samples before it
        read as zeros from now on, so the audio thread's writes and the
        background copy never meet a concurrent clear. Message thread.
    */
    void resetRing()
    {
        resetPosition.store (totalWritten.load (std::memory_order_acquire), std::memory_order_release);
        resetTask();
    }

    /** The ring's next write index, 0 to H - 1. */
    int getWritePosition() const noexcept
    {
        return ringSize > 0 ? (int) (totalWritten.load() % ringSize) : 0;
    }

    int getDataSize() const noexcept { return dataSize; }
    int getWaitMs() const noexcept { return waitMs; }

    /** One slice: copies the newest dataSize samples and analyses them. Background thread. */
    int runSlice() override
    {
        const juce::SpinLock::ScopedTryLockType sliceLock (sliceMutex);
        if (! sliceLock.isLocked())
            return idleWaitMs; // prepare is swapping the buffers right now

        if (pendingPrepare.load())
            applyPendingPrepare();

        if (! isPrepared.load (std::memory_order_acquire))
            return idleWaitMs;

        copyNewestSamples();
        runTask (buffer);
        return waitMs;
    }

protected:
    /** The subclass picks its data size and may pick its wait time (left negative: the ring's time span). */
    virtual void prepareTask (double sampleRate, int samplesPerBlock, int& requestedDataSize, int& requestedWaitMs) = 0;

    /** Clears the subclass's analysis results after a ring reset. */
    virtual void resetTask() {}

    /** Analyses the newest dataSize samples, oldest first. Background thread. */
    virtual void runTask (const juce::AudioBuffer<float>& data) = 0;

    /** Leaves the thread (waiting for a running slice) and applies a prepare that was handed over. Message thread. */
    void stopRunning()
    {
        this->removeFromThread();

        // No slice of ours can run any more, so a hand-over left behind is applied here.
        const juce::SpinLock::ScopedLockType sliceLock (sliceMutex);
        if (pendingPrepare.load())
            applyPendingPrepare();
    }

private:
    static constexpr int idleWaitMs = 10;

    /** Runs with sliceMutex held and no push in progress. */
    void applyPendingPrepare()
    {
        pendingPrepare.store (false);
        const auto sampleRate = pendingSampleRate.load();
        const auto samplesPerBlock = pendingBlockSize.load();

        waitMs = -1;
        prepareTask (sampleRate, samplesPerBlock, dataSize, waitMs);
        dataSize = juce::jmax (1, dataSize);

        const auto maxSize = juce::jmax (samplesPerBlock, dataSize);
        ringSize = 2 * maxSize;
        data.assign ((size_t) (4 * maxSize), 0.0f);

        if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != dataSize)
            buffer.setSize (1, dataSize);
        buffer.clear();

        if (waitMs < 0)
            waitMs = (int) ((double) ringSize / sampleRate * 1000.0);

        totalWritten.store (0);
        resetPosition.store (0);
        isPrepared.store (true, std::memory_order_release);
    }

    void copyNewestSamples() noexcept
    {
        const auto total = totalWritten.load (std::memory_order_acquire);
        const auto sinceReset = total - resetPosition.load (std::memory_order_acquire);
        const auto numValid = (int) juce::jlimit<int64_t> (0, dataSize, sinceReset);

        auto* dest = buffer.getWritePointer (0);
        const auto numZeros = dataSize - numValid;
        std::fill (dest, dest + numZeros, 0.0f);

        if (numValid > 0)
        {
            auto start = (int) (total % ringSize) - numValid;
            if (start < 0)
                start += ringSize;
            std::copy (data.data() + start, data.data() + start + numValid, dest + numZeros);
        }
    }

    std::vector<float> data; // 4 * M floats: the ring of H = 2 * M samples, twice
    int ringSize = 0;        // H
    std::atomic<int64_t> totalWritten { 0 };  // samples pushed since prepare; the write index is this mod H
    std::atomic<int64_t> resetPosition { 0 }; // totalWritten at the last ring reset
    std::atomic<bool> shouldBeRunning { false };
    std::atomic<bool> isPrepared { false };

    std::atomic<bool> pendingPrepare { false };
    std::atomic<double> pendingSampleRate { 48000.0 };
    std::atomic<int> pendingBlockSize { 0 };
    juce::SpinLock sliceMutex; // held by a slice and by whoever applies a prepare

    int dataSize = 0;
    int waitMs = 0;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE (AudioUIBackgroundTask)
};

using AudioUIBackgroundTaskBase = AudioUIBackgroundTask<detail::TimeSliceBackgroundTask>;
} // namespace ferrox
