/*
 * Shares one time-slice thread among all tasks through a weak reference guarded by a spin lock.
 * Each task co-owns the thread for its whole life. It is a client only between addToThread and
 * removeFromThread, which also start and stop the thread.
 */
#include "AudioUIBackgroundTask.h"

namespace ferrox::detail
{
namespace
{
juce::SpinLock sharedThreadLock;
std::weak_ptr<TimeSliceBackgroundTask::TimeSliceThread> sharedThreadRef;
} // namespace

TimeSliceBackgroundTask::TimeSliceThread::TimeSliceThread()
    : juce::TimeSliceThread ("Audio UI Background Thread")
{
}

TimeSliceBackgroundTask::TimeSliceThread::~TimeSliceThread()
{
    // -1 waits without a time limit until the thread has ended.
    stopThread (-1);
}

TimeSliceBackgroundTask::TimeSliceBackgroundTask()
{
    const juce::SpinLock::ScopedLockType lock (sharedThreadLock);
    sharedThread = sharedThreadRef.lock();
    if (sharedThread == nullptr)
    {
        sharedThread = std::make_shared<TimeSliceThread>();
        sharedThreadRef = sharedThread;
    }
    thread = sharedThread.get();
}

TimeSliceBackgroundTask::~TimeSliceBackgroundTask()
{
    // Must come before the reset, which may destroy the thread this call still uses.
    removeFromThread();

    const juce::SpinLock::ScopedLockType lock (sharedThreadLock);
    // Under the lock, a task being constructed finds either a live thread or an expired reference.
    sharedThread.reset();
}

bool TimeSliceBackgroundTask::isSharedThreadAlive()
{
    const juce::SpinLock::ScopedLockType lock (sharedThreadLock);
    return ! sharedThreadRef.expired();
}

bool TimeSliceBackgroundTask::isOnThread() const
{
    for (int i = 0; i < thread->getNumClients(); ++i)
        if (thread->getClient (i) == this)
            return true;
    return false;
}

void TimeSliceBackgroundTask::addToThread()
{
    if (! isOnThread())
        thread->addTimeSliceClient (this);

    if (! thread->isThreadRunning())
        thread->startThread();
}

void TimeSliceBackgroundTask::removeFromThread()
{
    if (isOnThread())
        thread->removeTimeSliceClient (this);

    if (thread->getNumClients() == 0 && thread->isThreadRunning())
        thread->stopThread (-1);
}
} // namespace ferrox::detail
