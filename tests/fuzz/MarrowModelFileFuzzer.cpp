// A Marrow amplifier model file: any bytes, read the way the plug-in reads a
// chosen file. A file that is rejected leaves the running model exactly as
// it was; one that is accepted runs.
#include "support/FuzzCheck.h"
#include "support/FuzzSupport.h"

#include <marrow/LstmAmpModel.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Keeps one model alive across inputs, with the output it gives for the seed file as the reference
// that later runs must match exactly.
struct ModelFileFixture
{
    ModelFileFixture()
    {
        // The temporary stream is closed at the end of this statement, so the load below reads a
        // complete file.
        std::ofstream (seedPath, std::ios::binary) << ferrox::fuzz::readSeed ("marrow_model_file/lstm-1x40.json");
        model.loadFromJsonFile (seedPath);
        baseline = run();
    }

    ~ModelFileFixture()
    {
        std::remove (seedPath.c_str());
        std::remove (inputPath.c_str());
    }

    std::vector<float> run()
    {
        // Without the reset, state left by earlier blocks would make equal models give different
        // output.
        model.reset();
        auto block = ferrox::fuzz::testBlock (64);
        if (model.getInputSize() == 1)
            model.process (block.data(), block.data(), (int) block.size());
        else
            model.processConditioned (block.data(), 0.5f, block.data(), (int) block.size());
        return block;
    }

    // A name prefix, not a directory; it must be declared before the two paths built from it.
    const std::string folder = "/tmp/ferrox-fuzz-marrow-model-" + std::to_string ((long) ::getpid());
    const std::string seedPath = folder + "-seed.json";
    const std::string inputPath = folder + "-input.json";
    LstmAmpModel model;
    std::vector<float> baseline;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static ModelFileFixture fixture;

    {
        // The enclosing scope closes the file before the model reads it.
        std::ofstream out (fixture.inputPath, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
        FERROX_FUZZ_CHECK (out.good());
    }

    try
    {
        // Any exception other than ModelFileError goes uncaught and ends the process.
        fixture.model.loadFromJsonFile (fixture.inputPath);
    }
    catch (const ModelFileError&)
    {
        FERROX_FUZZ_CHECK (fixture.run() == fixture.baseline);
        return 0;
    }

    fixture.run();
    // Puts the seed model back, so the next input starts from the baseline again.
    fixture.model.loadFromJsonFile (fixture.seedPath);
    FERROX_FUZZ_CHECK (fixture.run() == fixture.baseline);
    return 0;
}
