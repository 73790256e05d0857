// The designer program, run as scripts/assets/impulse-responses.sh runs it:
// it must make the committed files again, byte for byte.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <set>

namespace
{
// FERROX_SOURCE_DIR is a macro set outside this code; both folders below are found from it, so the
// tests do not depend on the working directory.
const juce::File sourceDir (FERROX_SOURCE_DIR);
const juce::File thrumFolder = sourceDir.getChildFile ("thrum/resources/impulse_responses");
const juce::File marrowFolder = sourceDir.getChildFile ("marrow/resources");

struct Run
{
    // Stays at -1 when the program does not start or outlasts the wait, so neither case can pass
    // for the 0, 1 or 2 the tests expect.
    int exitCode = -1;
    juce::String output;
};

Run runDesigner (const juce::StringArray& arguments)
{
    juce::StringArray command { FERROX_DESIGN_IMPULSE_RESPONSES };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    Run run;
    // The output is drained before the wait: a child that fills its pipe blocks on writing until
    // someone reads, and would then not finish in time.
    run.output = process.readAllProcessOutput();
    // The limit is in milliseconds, so two minutes. Running out of it drops the collected output
    // along with the exit code.
    if (! process.waitForProcessToFinish (120000))
        return {};
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Ties the folder on disk to a scope, so it is removed even when a failed ASSERT returns from the
// test early.
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
    // createTempFile only picks an unused name and puts nothing on disk, hence the createDirectory
    // call in the constructor.
    juce::File folder { juce::File::createTempFile ("impulse-responses") };
};

// A failed ASSERT in here returns from this helper alone, so the caller's loop still goes on to
// compare the remaining files.
void expectSameBytes (const juce::File& made, const juce::File& committed)
{
    juce::MemoryBlock a, b;
    ASSERT_TRUE (made.loadFileAsData (a)) << made.getFullPathName();
    ASSERT_TRUE (committed.loadFileAsData (b)) << committed.getFullPathName() << " is not committed";
    EXPECT_TRUE (a == b) << committed.getFileName() << " differs from what the designer makes (" << (int) a.getSize() << " bytes made, "
                         << (int) b.getSize() << " committed)";
}

// A set makes the comparison independent of the order in which the file system lists the files.
// Subfolders are not searched.
std::set<juce::String> wavFilesIn (const juce::File& folder)
{
    std::set<juce::String> names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        names.insert (f.getFileName());
    return names;
}
} // namespace

TEST (DesignImpulseResponses, RerunMakesEveryCommittedFileByteForByte)
{
    TemporaryFolder temporary;
    const auto thrum = temporary.folder.getChildFile ("thrum"), marrow = temporary.folder.getChildFile ("marrow");
    ASSERT_TRUE (thrum.createDirectory());
    ASSERT_TRUE (marrow.createDirectory());

    const auto run = runDesigner ({ thrum.getFullPathName(), marrow.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto made = wavFilesIn (thrum);
    // The fixed count keeps two empty folders from comparing as equal. It has to change together
    // with the number of designed responses.
    EXPECT_EQ (made.size(), 14u);
    EXPECT_EQ (made, wavFilesIn (thrumFolder)) << "the committed folder holds exactly the designed responses";
    for (const auto& name : made)
        expectSameBytes (thrum.getChildFile (name), thrumFolder.getChildFile (name));

    EXPECT_EQ (wavFilesIn (marrow), std::set<juce::String> { "default_ir.wav" });
    expectSameBytes (marrow.getChildFile ("default_ir.wav"), marrowFolder.getChildFile ("default_ir.wav"));
}

TEST (DesignImpulseResponses, FailsOnWrongArgumentsAndFoldersItCannotWrite)
{
    const auto usage = runDesigner ({});
    EXPECT_EQ (usage.exitCode, 2);
    EXPECT_TRUE (usage.output.contains ("usage")) << usage.output;

    TemporaryFolder temporary;
    // The parent exists but this subfolder is not created, so the designer gets the right number
    // of arguments and fails on writing: exit code 1, not the 2 of a usage error.
    const auto missing = temporary.folder.getChildFile ("missing").getFullPathName();
    const auto unwritable = runDesigner ({ missing, temporary.folder.getFullPathName() });
    EXPECT_EQ (unwritable.exitCode, 1);
    EXPECT_TRUE (unwritable.output.contains ("could not write")) << unwritable.output;
}
