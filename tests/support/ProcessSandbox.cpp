/*
 * Makes a unique folder and points the process's environment at subfolders of it. The constructor
 * creates each folder before setting its variable, and the destructor deletes the whole tree.
 * Failure to set up throws, while failure to clean up is only reported.
 */
#include "ProcessSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace ferrox::test
{
namespace
{
std::string temporaryBase()
{
    const char* tmp = std::getenv ("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

void setVariable (const char* name, const std::filesystem::path& folder)
{
    std::filesystem::create_directories (folder);
    ::setenv (name, folder.c_str(), 1);
}
} // namespace

ProcessSandbox::ProcessSandbox()
{
    // The base is read from TMPDIR here, before the constructor overwrites that variable.
    std::string pattern = temporaryBase() + "/ferrox-test-XXXXXX";
    std::vector<char> name (pattern.begin(), pattern.end());
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated buffer.
    name.push_back ('\0');
    if (::mkdtemp (name.data()) == nullptr)
        throw std::runtime_error ("cannot make a sandbox folder from " + pattern);
    root = name.data();

    const std::filesystem::path home = std::filesystem::path (root) / "home";
    setVariable ("HOME", home);
    setVariable ("XDG_CONFIG_HOME", home / ".config");
    setVariable ("XDG_DATA_HOME", home / ".local/share");
    setVariable ("XDG_STATE_HOME", home / ".local/state");
    setVariable ("XDG_CACHE_HOME", home / ".cache");
    setVariable ("TMPDIR", std::filesystem::path (root) / "tmp");
}

ProcessSandbox::~ProcessSandbox()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all (root, error);
    if (error)
        std::fprintf (stderr, "could not remove the sandbox %s: %s\n", root.c_str(), error.message().c_str());
}
} // namespace ferrox::test
