/*
 * Tests a background task that copies the newest audio out of a ring buffer and handles it in
 * slices on a thread shared between tasks. RecordingTask keeps the last block it was given, counts
 * calls and can be held inside a slice. Several tests call runSlice() directly with no thread
 * running, which makes the data exact. Those that need the thread wait on sliceEntered to know
 * where it is.
 */
#include <thrum/core/AudioUIBackgroundTask.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <numeric>

namespace
{
/** Records what each slice saw; can hold a slice inside runTask until released. */
class RecordingTask : public ferrox::AudioUIBackgroundTaskBase
{
public:
    explicit RecordingTask (int wantedDataSize, int wantedWaitMs = -1)
        : requestedSize (wantedDataSize), requestedWait (wantedWaitMs)
    {
    }

    // Leaves the thread while this class is still whole: a slice running later would use members
    // already destroyed.
    ~RecordingTask() override { stopRunning(); }

    void prepareTask (double, int, int& dataSizeOut, int& waitMsOut) override
    {
        dataSizeOut = requestedSize;
        // A negative request leaves the caller's default wait untouched.
        if (requestedWait >= 0)
            waitMsOut = requestedWait;
    }

    void resetTask() override { ++numResets; }

    void runTask (const juce::AudioBuffer<float>& block) override
    {
        // Keeps channel 0 only. The vector has no lock, so tests read it only when no slice can be
        // running on the thread.
        lastData.assign (block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        ++numSlices;
        // Signalled before the loop, so a test that has waited for it knows the slice is inside
        // runTask().
        sliceEntered.signal();
        while (holdSlices.load())
            juce::Thread::yield();
    }

    int requestedSize;
    int requestedWait;
    std::vector<float> lastData;
    std::atomic<int> numSlices { 0 };
    int numResets = 0;
    // Atomic because the test thread clears it while the background thread spins on it.
    std::atomic<bool> holdSlices { false };
    juce::WaitableEvent sliceEntered;
};

// Consecutive values show each sample's place in the stream: ramp (7, 3) is 7, 8, 9.
std::vector<float> ramp (int start, int length)
{
    std::vector<float> v ((size_t) length);
    std::iota (v.begin(), v.end(), (float) start);
    return v;
}

void push (RecordingTask& task, const std::vector<float>& block)
{
    task.pushSamples (block.data(), (int) block.size());
}
} // namespace

TEST (AudioUIBackgroundTaskTest, ThreadRunsOnlyWhileSomePreparedTaskWantsIt)
{
    auto first = std::make_unique<RecordingTask> (64);
    auto& thread = first->getBackgroundThread();
    first->prepare (48000.0, 32);
    // Preparing alone neither joins the thread nor starts it.
    EXPECT_FALSE (thread.isThreadRunning());
    EXPECT_EQ (thread.getNumClients(), 0);

    first->setShouldBeRunning (true);
    EXPECT_TRUE (thread.isThreadRunning());
    // The limit of five seconds turns a thread that never runs a slice into a failure instead of a
    // hang.
    EXPECT_TRUE (first->sliceEntered.wait (5000));

    RecordingTask second (64);
    EXPECT_EQ (&second.getBackgroundThread(), &thread);
    second.prepare (48000.0, 32);
    second.setShouldBeRunning (true);
    second.setShouldBeRunning (true); // joins once only
    EXPECT_EQ (thread.getNumClients(), 2);

    // One client remains, so the thread must keep going until the second leaves as well.
    first->setShouldBeRunning (false);
    EXPECT_TRUE (thread.isThreadRunning());
    EXPECT_EQ (thread.getNumClients(), 1);

    second.setShouldBeRunning (false);
    EXPECT_FALSE (thread.isThreadRunning());
    EXPECT_EQ (thread.getNumClients(), 0);
}

TEST (AudioUIBackgroundTaskTest, SharedThreadLivesWithItsLastTask)
{
    // An assertion that ends the test, since a task left alive elsewhere would make the later
    // checks meaningless.
    ASSERT_FALSE (ferrox::detail::TimeSliceBackgroundTask::isSharedThreadAlive());
    {
        RecordingTask a (16), b (16);
        EXPECT_EQ (&a.getBackgroundThread(), &b.getBackgroundThread());
        EXPECT_TRUE (ferrox::detail::TimeSliceBackgroundTask::isSharedThreadAlive());
        a.prepare (48000.0, 16);
        a.setShouldBeRunning (true); // destroyed while running: leaves and stops the thread
    }
    EXPECT_FALSE (ferrox::detail::TimeSliceBackgroundTask::isSharedThreadAlive());

    RecordingTask c (16);
    EXPECT_TRUE (ferrox::detail::TimeSliceBackgroundTask::isSharedThreadAlive());
    EXPECT_EQ (c.getBackgroundThread().getThreadName(), "Audio UI Background Thread");
}

TEST (AudioUIBackgroundTaskTest, SliceReadsNewestSamplesInTimeOrderAcrossTheRingEnd)
{
    // M = max (block 8, data 8) = 8, so the ring holds H = 16 samples.
    RecordingTask task (8);
    task.prepare (48000.0, 8);

    task.runSlice();
    EXPECT_EQ (task.lastData, std::vector<float> (8, 0.0f)) << "a slice before the first block reads zeros";

    push (task, ramp (1, 6));
    task.runSlice();
    // Six samples were pushed and eight are wanted, so the two oldest places are still zero.
    EXPECT_EQ (task.lastData, (std::vector<float> { 0, 0, 1, 2, 3, 4, 5, 6 }));

    push (task, ramp (7, 8)); // write index 6 -> 14
    push (task, ramp (15, 5)); // wraps: 14, 15, then 0, 1, 2
    EXPECT_EQ (task.getWritePosition(), 3);
    task.runSlice();
    // The last value pushed is 19, so the newest eight are 12 to 19. They lie at indices 11 to 15
    // and then 0 to 2, which proves the copy joins both parts in order.
    EXPECT_EQ (task.lastData, ramp (12, 8));
}

TEST (AudioUIBackgroundTaskTest, WaitTimeDefaultsToTheRingSpan)
{
    RecordingTask byRing (256), chosen (256, 33);
    byRing.prepare (48000.0, 512);
    chosen.prepare (48000.0, 512);
    // The block of 512 is larger than the data size of 256 and so sets the ring's length; its 1024
    // samples last 21.33 ms, reported as 21.
    EXPECT_EQ (byRing.getWaitMs(), 21); // 2 * 512 samples at 48 kHz
    EXPECT_EQ (chosen.getWaitMs(), 33);
    EXPECT_EQ (byRing.runSlice(), 21);
}

TEST (AudioUIBackgroundTaskTest, RingResetEmptiesWhatTheNextSliceSees)
{
    RecordingTask task (4);
    task.prepare (48000.0, 4);
    push (task, ramp (1, 4));
    task.resetRing();
    // One reset in total, counting both prepare() and resetRing().
    EXPECT_EQ (task.numResets, 1);
    task.runSlice();
    EXPECT_EQ (task.lastData, std::vector<float> (4, 0.0f));

    push (task, ramp (10, 2));
    task.runSlice();
    // The earlier 1 to 4 must not reappear in front of the new samples.
    EXPECT_EQ (task.lastData, (std::vector<float> { 0, 0, 10, 11 }));
}

TEST (AudioUIBackgroundTaskTest, PrepareDuringARunningSliceDoesNotWaitAndIsAppliedBeforeTheNextCopy)
{
    RecordingTask task (8);
    task.prepare (48000.0, 8);
    // Set before the thread starts, so that the very first slice is caught.
    task.holdSlices = true;
    task.setShouldBeRunning (true);
    ASSERT_TRUE (task.sliceEntered.wait (5000));

    // The slice is held inside runTask: a prepare that waited for it would never return.
    task.requestedSize = 32;
    task.prepare (96000.0, 64);
    EXPECT_FALSE (task.getIsPrepared());
    const std::vector<float> dropped (8, 1.0f);
    push (task, dropped); // not prepared yet: dropped, and no write into the old ring

    // Must come before leaving, as the thread cannot stop while a slice is spinning on this flag.
    task.holdSlices = false;
    task.setShouldBeRunning (false); // leaving applies the hand-over if no slice has yet
    EXPECT_TRUE (task.getIsPrepared());
    EXPECT_EQ (task.getDataSize(), 32);
    EXPECT_EQ (task.getWaitMs(), 1); // 128 samples at 96 kHz

    task.runSlice();
    // Any 1 in here would come from the block pushed while the task was unprepared.
    EXPECT_EQ (task.lastData, std::vector<float> (32, 0.0f));
}

TEST (AudioUIBackgroundTaskTest, PushingDoesNotAllocate)
{
    RecordingTask task (64);
    task.prepare (48000.0, 64);
    // Built outside the counted part, because creating the vector allocates.
    const auto block = ramp (0, 64);
    // Ten blocks of 64 go round the 128-sample ring five times, so returning to its start is
    // covered too.
    EXPECT_EQ (ferrox::test::countAllocations ([&] {
                   for (int i = 0; i < 10; ++i)
                       push (task, block);
               }),
               0);
}
