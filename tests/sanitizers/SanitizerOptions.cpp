// The sanitizers' options, built into every program of a checking build so
// that a test run by hand behaves as under ctest. The runtimes look these
// functions up when the program starts; only the linked sanitizer's are read.
// FERROX_SANITIZER_DIR is this folder, which holds the suppression files.

#define FERROX_SANITIZER_EXPORT extern "C" __attribute__ ((visibility ("default"), used))

FERROX_SANITIZER_EXPORT const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1";
}

FERROX_SANITIZER_EXPORT const char* __lsan_default_options()
{
    return "suppressions=" FERROX_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

FERROX_SANITIZER_EXPORT const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:suppressions=" FERROX_SANITIZER_DIR "/ubsan.supp:print_suppressions=0";
}

FERROX_SANITIZER_EXPORT const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" FERROX_SANITIZER_DIR "/tsan.supp:print_suppressions=0";
}
