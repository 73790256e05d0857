// The bit-crusher module's entry points, found by name in the built Thrum
// module as a caller outside the plug-in finds them.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <krusher.h>

#include <dlfcn.h>

#include <vector>

namespace
{
// The pointer types come from the header's declarations. decltype does not evaluate its operand,
// so the test needs no link to these functions.
struct KrusherEntryPoints
{
    decltype (&krusher_runtime_init) runtimeInit = nullptr;
    decltype (&krusher_runtime_fini) runtimeFini = nullptr;
    decltype (&krusher_init_lofi_resample) initLofiResample = nullptr;
    decltype (&krusher_bit_reduce_process_block) bitReduce = nullptr;
    decltype (&krusher_process_lofi_downsample) downsample = nullptr;
};

class KrusherEntryPointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File bundle (THRUM_BUNDLE);
        // The shared object carries the bundle's name without its extension: a bundle X.vst3 gives
        // X.so.
        const auto object = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a
        // later call. RTLD_LOCAL keeps the module's symbols out of the global scope, so they are
        // reached through this handle.
        handle = dlopen (object.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        // Casts to the slot's own type. A missing name leaves the slot null and lets the other
        // lookups go on.
        const auto find = [this] (auto& slot, const char* name)
        {
            slot = reinterpret_cast<std::remove_reference_t<decltype (slot)>> (dlsym (handle, name));
            EXPECT_NE (slot, nullptr) << name;
        };
        find (module.runtimeInit, "krusher_runtime_init");
        find (module.runtimeFini, "krusher_runtime_fini");
        find (module.initLofiResample, "krusher_init_lofi_resample");
        find (module.bitReduce, "krusher_bit_reduce_process_block");
        find (module.downsample, "krusher_process_lofi_downsample");
        EXPECT_EQ (dlsym (handle, "krusher_process_lofi_resample"), nullptr) << "the resampling pass stays internal";
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no handle to close.
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    // These pointers are valid only until TearDown closes the handle.
    KrusherEntryPoints module;
};
} // namespace

TEST_F (KrusherEntryPointsTest, BitReductionOfSilence)
{
    ASSERT_NE (module.bitReduce, nullptr);
    struct Case
    {
        int bitDepth;
        float expected;
    };
    // Silence stays at zero with 8 bits, while a depth of 0 turns each sample into -1. Every case
    // starts from a zeroed state.
    for (const auto& c : { Case { 8, 0.0f }, Case { 0, -1.0f } })
    {
        std::vector<float> x (20, 0.0f);
        float* channels[] = { x.data() };
        Krusher_Bit_Reducer_Filter_State state {};
        module.bitReduce (channels, 1, 20, TYPE_0, c.bitDepth, &state);
        for (const auto v : x)
            EXPECT_EQ (v, c.expected) << c.bitDepth << " bits";
    }
}

TEST_F (KrusherEntryPointsTest, RateReductionHoldsAndCarriesTheOvershoot)
{
    ASSERT_NE (module.downsample, nullptr);
    auto* context = module.runtimeInit (0, nullptr);
    ASSERT_NE (context, nullptr);
    // Both fields start away from zero so that the reset below is visible.
    Krusher_Lofi_Resample_State state { 1.0, 1.0 };
    module.initLofiResample (&state);
    EXPECT_EQ (state.upsample_overshoot, 0.0);
    EXPECT_EQ (state.downsample_overshoot, 0.0);

    std::vector<float> ramp { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f };
    float* channels[] = { ramp.data() };
    module.downsample (context, &state, channels, 1, 5, 2.0);
    // With a factor of 2 the samples at 0, 2 and 4 are each held until the next one is due.
    EXPECT_EQ (ramp, (std::vector<float> { 0.0f, 0.0f, 2.0f, 2.0f, 4.0f }));

    std::vector<float> four { 1.0f, 2.0f, 3.0f, 4.0f };
    channels[0] = four.data();
    // Clears what the first run carried over, so the second starts at position 0.
    module.initLofiResample (&state);
    module.downsample (context, &state, channels, 1, 4, 1.5);
    // Steps of 1.5 fall on 0, 1.5, 3 and 4.5, and the last lies 0.5 past the four samples.
    // Positions 0, 1.5 and 3 pick the values 1, 2 and 4, and the first is held for two samples.
    EXPECT_DOUBLE_EQ (state.downsample_overshoot, 0.5);
    EXPECT_EQ (four, (std::vector<float> { 1.0f, 1.0f, 2.0f, 4.0f }));
    module.runtimeFini (context);
}
