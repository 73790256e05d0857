#pragma once

// What must hold after a fuzz input: a failed check prints what broke and
// aborts, which libFuzzer (and the replay programs' test) reports as a
// finding with the input that caused it.
#include <cstdio>
#include <cstdlib>

#define FERROX_FUZZ_CHECK(condition)                                                      \
    do                                                                                    \
    {                                                                                     \
        if (! (condition))                                                                \
        {                                                                                 \
            std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (false)
