#include <thrum/core/CrashHandler.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace ferrox
{
namespace
{
constexpr int handledSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr int numHandledSignals = (int) std::size (handledSignals);

/** What each signal did before this handler took it over; read by the handler to chain on. */
struct sigaction previousActions[numHandledSignals] {};

/**
    Descriptor of the current log, or -1. The handler takes it with an exchange,
    so only one crashing thread writes into the log and the descriptor cannot be
    closed (and its number reused) under the handler's feet.
*/
std::atomic<int> logFileDescriptor { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only use lock-free atomics");

std::mutex installLock;
int numInstalls = 0;

int indexOfSignal (int signalNumber) noexcept
{
    for (int i = 0; i < numHandledSignals; ++i)
        if (handledSignals[i] == signalNumber)
            return i;
    return -1;
}

bool isOurHandler (const struct sigaction& action) noexcept
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &CrashHandler::unhandledExceptionFilter;
}

void closeDescriptor (int fd) noexcept
{
    if (fd >= 0)
        ::close (fd);
}

// Async-signal-safe writers: only write(2), no allocation, no locks.

void writeBytes (int fd, const char* data, size_t numBytes) noexcept
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        numBytes -= (size_t) written;
    }
}

template <size_t N>
void writeText (int fd, const char (&text)[N]) noexcept
{
    writeBytes (fd, text, N - 1);
}

/** A message as the file logger would write it: the text and a CR LF line break. */
template <size_t N>
void writeMessage (int fd, const char (&text)[N]) noexcept
{
    writeText (fd, text);
    writeText (fd, "\r\n");
}

void writeDecimal (int fd, unsigned int value) noexcept
{
    char digits[16];
    auto pos = sizeof (digits);
    do
    {
        digits[--pos] = (char) ('0' + value % 10);
        value /= 10;
    } while (value > 0 && pos > 0);
    writeBytes (fd, digits + pos, sizeof (digits) - pos);
}

void writeStackTrace (int fd) noexcept
{
    void* frames[CrashHandler::maxStackFrames];
    const auto numFrames = ::backtrace (frames, CrashHandler::maxStackFrames);

    for (int i = 0; i < numFrames; ++i)
    {
        writeDecimal (fd, (unsigned int) i);
        writeText (fd, ": ");
        ::backtrace_symbols_fd (frames + i, 1, fd);
    }

    // The end of the trace message.
    writeText (fd, "\r\n");
}
} // namespace

void CrashHandler::install (const juce::File& logFile)
{
    const std::lock_guard<std::mutex> lock (installLock);

    // backtrace loads its unwinder on first use, which allocates: do that here,
    // never for the first time inside the handler.
    static const bool unwinderLoaded = []
    {
        void* frame[1];
        return ::backtrace (frame, 1) >= 0;
    }();
    juce::ignoreUnused (unwinderLoaded);

    const auto fd = ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    closeDescriptor (logFileDescriptor.exchange (fd));

    for (int i = 0; i < numHandledSignals; ++i)
    {
        struct sigaction current {};
        if (::sigaction (handledSignals[i], nullptr, &current) != 0 || isOurHandler (current))
            continue;

        // Whatever is there now (the host's handler, or the default) is what a
        // crash chains to; it must be stored before the handler can run.
        previousActions[i] = current;

        struct sigaction ours {};
        ours.sa_sigaction = &CrashHandler::unhandledExceptionFilter;
        sigemptyset (&ours.sa_mask);
        // SA_ONSTACK: a thread that has an alternate signal stack (hosts set
        // one up to survive stack overflows) runs the handler there.
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction (handledSignals[i], &ours, nullptr);
    }

    ++numInstalls;
}

void CrashHandler::releaseLogFile()
{
    const std::lock_guard<std::mutex> lock (installLock);
    closeDescriptor (logFileDescriptor.exchange (-1));
}

void CrashHandler::remove()
{
    const std::lock_guard<std::mutex> lock (installLock);
    if (numInstalls == 0 || --numInstalls > 0)
        return;

    closeDescriptor (logFileDescriptor.exchange (-1));

    for (int i = 0; i < numHandledSignals; ++i)
    {
        struct sigaction current {};
        // A handler installed over ours stays: it is not ours to take away.
        if (::sigaction (handledSignals[i], nullptr, &current) == 0 && isOurHandler (current))
            ::sigaction (handledSignals[i], &previousActions[i], nullptr);
    }
}

void CrashHandler::unhandledExceptionFilter (int signalNumber, siginfo_t*, void*)
{
    const auto savedErrno = errno;

    const auto logFd = logFileDescriptor.exchange (-1);
    // Without a current log the messages go where juce::Logger sends them when
    // no logger is current.
    const auto fd = logFd >= 0 ? logFd : STDERR_FILENO;

    writeMessage (fd, "Interrupt signal received!");
    writeMessage (fd, "Stack Trace:");
    writeStackTrace (fd);
    writeMessage (fd, "Plugin crashing!!!");
    closeDescriptor (logFd);

    // Hand the signal on. It stays blocked until this handler returns, so the
    // raised one is delivered to the restored handler right after; a fault
    // that repeats when its instruction runs again reaches it either way.
    const auto index = indexOfSignal (signalNumber);
    if (index >= 0)
        ::sigaction (signalNumber, &previousActions[index], nullptr);
    else
        ::signal (signalNumber, SIG_DFL);

    ::raise (signalNumber);
    errno = savedErrno;
}
} // namespace ferrox
