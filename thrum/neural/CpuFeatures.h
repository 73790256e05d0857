#pragma once

namespace ferrox::neural
{
/** The processor features that decide which build of a network runs. */
struct CpuFeatures
{
    bool avx = false;
    bool fma3 = false;

    /** The features of this processor (read once per process by the framework). */
    static CpuFeatures ofThisProcessor() noexcept;

    /**
        The AVX build is chosen only when the processor has both AVX and FMA3,
        although the build itself uses AVX instructions only.
    */
    [[nodiscard]] bool choosesAvxBuild() const noexcept { return avx && fma3; }

    /** Whether this processor has AVX, read once per process; cheap enough to ask once per block. */
    static bool thisProcessorHasAvx() noexcept;
};

/** Writes the log line that tells an AVX build has been chosen. */
void logAvxBuildChosen();
} // namespace ferrox::neural
