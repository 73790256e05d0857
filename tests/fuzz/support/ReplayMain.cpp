// Runs a fuzz target's LLVMFuzzerTestOneInput once on every file of the
// folders (or files) named on the command line, so that the seed corpus and
// the inputs of earlier findings are checked by every test build, with or
// without libFuzzer. A missing folder counts as empty.
// With --write-seeds <folder>, writes the seeds a target makes from code.
// The program runs in a sandbox of its own (HOME, XDG folders, TMPDIR).
#include <support/ProcessSandbox.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Targets whose seeds are made by the code they test define this: it writes
// them into the folder ("<replay program> --write-seeds <folder>").
extern "C" __attribute__ ((weak)) int FerroxFuzzWriteSeeds (const char* folder);

namespace
{
std::vector<std::uint8_t> readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

int main (int argc, char** argv)
{
    const ferrox::test::ProcessSandbox sandbox;
    if (argc == 3 && std::string (argv[1]) == "--write-seeds")
    {
        if (FerroxFuzzWriteSeeds == nullptr)
        {
            std::fprintf (stderr, "this target's seeds are not made by code (see tests/fuzz/make_seeds.py)\n");
            return 1;
        }
        return FerroxFuzzWriteSeeds (argv[2]);
    }

    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::vector<std::filesystem::path> files;
        const std::filesystem::path root (argv[i]);
        if (std::filesystem::is_directory (root))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator (root))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
        }
        else if (std::filesystem::is_regular_file (root))
        {
            files.push_back (root);
        }

        for (const auto& file : files)
        {
            std::printf ("%s\n", file.c_str());
            std::fflush (stdout);
            const auto bytes = readFile (file);
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
            ++replayed;
        }
    }

    std::printf ("%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
