/*
 * Hands out one statically allocated context, so all callers share the same storage and starting
 * up allocates nothing.
 */
#include "krusher.h"

namespace
{
// The process-wide context's temporary storage: two channels of long blocks.
constexpr size_t sharedStorageFloats = 2 * 16384;
float sharedStorage[sharedStorageFloats];
Krusher_Context sharedContext { sharedStorage, sharedStorageFloats, 0 };
} // namespace

extern "C" Krusher_Context* krusher_runtime_init (int, void*)
{
    // Every call rewinds the shared context to empty and returns the same pointer; both arguments
    // are ignored.
    sharedContext.storage = sharedStorage;
    sharedContext.capacity = sharedStorageFloats;
    sharedContext.used = 0;
    return &sharedContext;
}

extern "C" void krusher_runtime_fini (Krusher_Context*)
{
}

extern "C" void krusher_init_lofi_resample (Krusher_Lofi_Resample_State* state)
{
    state->upsample_overshoot = 0.0;
    state->downsample_overshoot = 0.0;
}
