#pragma once

#include <string>

namespace ferrox::test
{
/**
    Gives the running test process folders of its own: a fresh folder made
    with mkdtemp below the temporary folder, holding the HOME, the XDG
    folders and the TMPDIR of this process and of every child it starts.
    ctest runs test cases as parallel processes; settings, logs, presets and
    temporary files that one of them writes must never be seen by another,
    nor reach the real user's folders. The folder and everything in it are
    removed when the sandbox is destroyed.

    Make it first thing in main(), before anything reads those variables.
*/
class ProcessSandbox
{
public:
    ProcessSandbox();
    ~ProcessSandbox();

    ProcessSandbox (const ProcessSandbox&) = delete;
    ProcessSandbox& operator= (const ProcessSandbox&) = delete;

    /** The process's own folder: home/ and tmp/ are inside it. */
    const std::string& getRoot() const noexcept { return root; }

private:
    std::string root;
};
} // namespace ferrox::test
