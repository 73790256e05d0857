#pragma once

#include <juce_core/juce_core.h>

#include <signal.h>

namespace ferrox
{
/**
    Process-wide handler for the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE
    and SIGABRT) that leaves a stack trace and the crash marker in the current
    log file, so that the next start of the plug-in can find the crashed log.

    A signal handler may only make async-signal-safe calls, so it cannot go
    through juce::Logger: the log file is opened when it becomes current and
    the handler writes to that descriptor with write(2) and
    backtrace_symbols_fd. After writing, the handler puts back whatever was
    installed before it and raises the signal again, so the host's own crash
    handling (or the default action) still runs.

    install, releaseLogFile and remove may be called from any thread; they
    serialise among themselves.
*/
class CrashHandler
{
public:
    /**
        Installs the handler for every fatal signal where it is not installed
        already (keeping the handler found there to chain to) and makes
        logFile the file it writes into. Every call must be matched by one
        call of remove.
    */
    static void install (const juce::File& logFile);

    /**
        Closes the log file; until the next install the handler writes to the
        standard error stream instead.
    */
    static void releaseLogFile();

    /**
        Matches one install. The last one gives every signal still handled
        here back to the handler that was there before, because the handler's
        code leaves the process with the plug-in module.
    */
    static void remove();

    /**
        The signal handler: writes "Interrupt signal received!", "Stack Trace:",
        the numbered frames and "Plugin crashing!!!" (each message ended by CR
        LF), closes the log file, restores the previous handler and raises the
        signal again. Writes into the log at most once per install, however
        many threads crash.
    */
    static void unhandledExceptionFilter (int signalNumber, siginfo_t* info, void* context);

    /** The most frames the stack trace lists. */
    static constexpr int maxStackFrames = 128;
};
} // namespace ferrox
