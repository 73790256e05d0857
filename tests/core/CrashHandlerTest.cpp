/*
 * Crashes forked children on purpose and checks what the crash handler leaves behind: the marked
 * log, the stack trace and the way the process ends. The parent reads the child's wait status and
 * then the log files in the fixture's folder, which both processes share. Other tests follow the
 * signal dispositions as loggers come and go, because a live logger is what keeps the handler
 * installed. Those run partly in the test process itself and so save and restore its handlers.
 */
#include "LogFolderFixture.h"

#include <thrum/core/CrashHandler.h>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using ferrox::CrashHandler;
using ferrox::PluginLogger;

namespace
{
// Exit codes that tell a body that survived (99) from a chained handler that ended the child (42).
// A child killed by a signal has no exit code at all.
constexpr int childReturned = 99;
constexpr int earlierHandlerRan = 42;

/**
    Runs body in a forked child that is expected to die in it, and returns the
    child's wait status. The child writes no core file and never returns into
    the test runner.
*/
int runInChild (const std::function<void()>& body)
{
    const auto pid = ::fork();
    if (pid == 0)
    {
        // The limit is set in the child alone, so the test runner keeps its own. Ending with _exit
        // skips the exit handlers and static destructors inherited from the parent, which would
        // otherwise run a second time.
        const rlimit noCore { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &noCore);
        body();
        ::_exit (childReturned);
    }

    int status = 0;
    ::waitpid (pid, &status, 0);
    return status;
}

void writeThroughNull()
{
    // Both the pointer and what it points to are volatile, so the compiler has to load the address
    // and carry out the store. Otherwise it could treat the null write as undefined and drop it.
    volatile int* volatile target = nullptr;
    *target = 1;
}

bool isInstalledFor (int signalNumber)
{
    // Passing null as the new action reads the disposition without changing it. The flag is tested
    // first because sa_sigaction is meaningful only with SA_SIGINFO, and may share its storage
    // with sa_handler.
    struct sigaction current {};
    ::sigaction (signalNumber, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &CrashHandler::unhandledExceptionFilter;
}

void exitAsEarlierHandler (int) { ::_exit (earlierHandlerRan); }

class CrashHandlerTest : public ferrox::test::LogFolderFixture
{
protected:
    /** The one log file a crashed child left behind, with its crash lines checked. */
    juce::File expectMarkedLog (const juce::String& messageBeforeCrash)
    {
        const auto files = logFilesInFolder();
        EXPECT_EQ (files.size(), 1);
        // EXPECT_EQ does not stop the function, so an empty list has to be caught before files[0]
        // is read.
        if (files.isEmpty())
            return {};

        const auto text = files[0].loadFileAsString();
        // The message, the heading and frame 0 must follow each other directly, which shows that
        // the crash text went into the same log and after the last ordinary line.
        EXPECT_TRUE (text.contains (messageBeforeCrash + "\r\nInterrupt signal received!\r\nStack Trace:\r\n0: ")) << text;
        EXPECT_EQ (countOf (text, PluginLogger::crashMarker), 1) << text;
        EXPECT_TRUE (text.endsWith ("\r\nPlugin crashing!!!\r\n")) << text;
        EXPECT_FALSE (text.contains (PluginLogger::exitMarker));
        return files[0];
    }
};

class FatalSignalTest : public CrashHandlerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (FatalSignalTest, MarksTheCurrentLogThenLetsTheDefaultActionEndTheProcess)
{
    const auto signalNumber = GetParam();
    const auto status = runInChild ([&]
                                    {
                                        // The logger is still alive when the signal ends the
                                        // child, so its destructor never runs and the log gets no
                                        // exit marker.
                                        PluginLogger logger (relativeFolder, prefix, extension, 50, nullptr);
                                        juce::Logger::writeToLog ("just before");
                                        ::raise (signalNumber);
                                    });
    ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;
    EXPECT_EQ (WTERMSIG (status), signalNumber);

    const auto crashedLog = expectMarkedLog ("just before");

    // The next start hands the crash on once and marks it.
    makeLogger().reset();
    EXPECT_EQ (numCrashCallbacks, 1);
    ASSERT_TRUE (pendingCrashLog.has_value());
    EXPECT_EQ (*pendingCrashLog, crashedLog);
    EXPECT_EQ (countOf (crashedLog.loadFileAsString(), PluginLogger::examinedMarker), 1);

    // With the examined marker in the file, a further start must leave the callback count at 1.
    makeLogger().reset();
    EXPECT_EQ (numCrashCallbacks, 1);
}

// The generator names each case after its signal, SEGV for SIGSEGV for instance, so a failure can
// be read without looking up an index.
INSTANTIATE_TEST_SUITE_P (EveryFatalSignal, FatalSignalTest,
                          ::testing::Values (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT),
                          [] (const ::testing::TestParamInfo<int>& param)
                          { return std::string (sigabbrev_np (param.param)); });

TEST_F (CrashHandlerTest, ARealFaultListsTheFaultingFrames)
{
    const auto status = runInChild ([&]
                                    {
                                        PluginLogger logger (relativeFolder, prefix, extension, 50, nullptr);
                                        juce::Logger::writeToLog ("writing through null");
                                        writeThroughNull();
                                    });
    ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);

    // Frames are numbered from 0, so a line starting with 2 means that at least three were listed.
    const auto text = expectMarkedLog ("writing through null").loadFileAsString();
    // The handler's own frame, the kernel's return trampoline and the faulting code at least.
    EXPECT_TRUE (text.contains ("\n2: ")) << text;
}

TEST_F (CrashHandlerTest, ChainsToTheHandlerThatWasInstalledBefore)
{
    const auto status = runInChild ([&]
                                    {
                                        ::signal (SIGSEGV, &exitAsEarlierHandler);
                                        // Built after the call to signal, so that the logger finds
                                        // the earlier handler in place and can chain to it.
                                        PluginLogger logger (relativeFolder, prefix, extension, 50, nullptr);
                                        juce::Logger::writeToLog ("host handler waiting");
                                        writeThroughNull();
                                    });
    ASSERT_TRUE (WIFEXITED (status)) << "status " << status;
    EXPECT_EQ (WEXITSTATUS (status), earlierHandlerRan);
    // The earlier handler ends the process at once, so a complete log proves that the crash was
    // written before chaining.
    expectMarkedLog ("host handler waiting");
}

TEST_F (CrashHandlerTest, WithNoLoggerCurrentTheCrashGoesToStandardErrorAndNoLogIsMarked)
{
    // The file is created up front because the child opens it without O_CREAT.
    const auto errorOutput = folder.getChildFile ("stderr.txt");
    ASSERT_TRUE (errorOutput.create());
    const auto status = runInChild ([&]
                                    {
                                        const auto fd = ::open (errorOutput.getFullPathName().toRawUTF8(),
                                                                O_WRONLY | O_TRUNC);
                                        ::dup2 (fd, STDERR_FILENO);
                                        // The outer logger keeps the crash handler installed,
                                        // while the end of the inner one leaves no logger current.
                                        // The crash is therefore handled, but has no log to go to.
                                        PluginLogger survivor (relativeFolder, prefix, extension, 50, nullptr);
                                        {
                                            PluginLogger destroyed (relativeFolder, prefix, extension, 50, nullptr);
                                        }
                                        ::raise (SIGSEGV);
                                    });
    ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;

    EXPECT_EQ (logFilesInFolder().size(), 2);
    for (const auto& file : logFilesInFolder())
        EXPECT_FALSE (file.loadFileAsString().contains (PluginLogger::crashMarker));
    EXPECT_TRUE (errorOutput.loadFileAsString().contains ("Interrupt signal received!\r\nStack Trace:\r\n"));
    EXPECT_TRUE (errorOutput.loadFileAsString().contains ("Plugin crashing!!!\r\n"));
}

/** Keeps the test runner's own handlers intact around tests that change them. */
class SignalDispositionTest : public CrashHandlerTest
{
protected:
    void SetUp() override
    {
        CrashHandlerTest::SetUp();
        // Each action is saved at the index of its signal, and TearDown relies on the same order
        // to put it back.
        for (size_t i = 0; i < std::size (signals); ++i)
            ::sigaction (signals[i], nullptr, &saved[i]);
    }

    void TearDown() override
    {
        for (size_t i = 0; i < std::size (signals); ++i)
            ::sigaction (signals[i], &saved[i], nullptr);
        CrashHandlerTest::TearDown();
    }

    static constexpr int signals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
    struct sigaction saved[std::size (signals)] {};
};

TEST_F (SignalDispositionTest, TheLastLoggerGivesTheSignalsBack)
{
    ::signal (SIGSEGV, &exitAsEarlierHandler);

    auto first = makeLogger();
    auto second = makeLogger();
    for (auto signalNumber : signals)
        EXPECT_TRUE (isInstalledFor (signalNumber)) << signalNumber;

    // Installation is shared: the first logger put the handler in, yet its end must not remove it
    // while the second lives.
    first.reset();
    EXPECT_TRUE (isInstalledFor (SIGSEGV)) << "a live instance keeps the handler";

    second.reset();
    struct sigaction segv {};
    ::sigaction (SIGSEGV, nullptr, &segv);
    EXPECT_EQ (segv.sa_handler, &exitAsEarlierHandler);
    // Starts at 1 because SIGSEGV, at index 0, was checked above against the handler it had
    // before.
    for (size_t i = 1; i < std::size (signals); ++i)
        EXPECT_FALSE (isInstalledFor (signals[i])) << signals[i];
}

TEST_F (SignalDispositionTest, AHandlerInstalledOverOursIsChainedToByTheNextInstanceAndLeftInPlace)
{
    auto first = makeLogger();
    ::signal (SIGSEGV, &exitAsEarlierHandler);

    // A new instance takes the signal back; a crash now chains to the newcomer.
    auto second = makeLogger();
    EXPECT_TRUE (isInstalledFor (SIGSEGV));
    // The fork inherits the signal handlers, so the child needs no logger of its own.
    const auto status = runInChild ([] { writeThroughNull(); });
    ASSERT_TRUE (WIFEXITED (status)) << "status " << status;
    EXPECT_EQ (WEXITSTATUS (status), earlierHandlerRan);

    // One installed over ours while the last instances go is not ours to take away.
    ::signal (SIGFPE, &exitAsEarlierHandler);
    second.reset();
    first.reset();
    // The same handler is expected for two different reasons: SIGSEGV was taken over by the second
    // instance and is given back, whereas SIGFPE was replaced afterwards and must be left alone.
    for (auto signalNumber : { SIGSEGV, SIGFPE })
    {
        struct sigaction action {};
        ::sigaction (signalNumber, nullptr, &action);
        EXPECT_EQ (action.sa_handler, &exitAsEarlierHandler) << signalNumber;
    }
}
} // namespace
