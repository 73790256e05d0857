# Checking builds: the libraries and the unit tests compiled with sanitizers.
#
#   -DFERROX_SANITIZE=address,undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DFERROX_SANITIZE=thread              ThreadSanitizer
#
# Each goes in a build folder of its own (test.sh uses build/asan and
# build/tsan) and is built through the target ferrox_sanitizer_tests, which
# holds only the test executables chosen in tests/Sanitizers.cmake: no plug-in
# bundles, no benchmarks. Everything is compiled at -O1, which keeps the
# reports' stacks readable and the build and the runs short; NDEBUG stays
# defined so that the code checked is the code shipped.
#
# Included once from the top-level CMakeLists.txt, after JUCE is found and
# before any target is made, so that every target (JUCE's one compile, DPF,
# the libraries, the tests) is instrumented alike: a half-instrumented
# program gives false reports under ThreadSanitizer and misses errors under
# AddressSanitizer.

set(FERROX_SANITIZE "" CACHE STRING
  "Build the unit tests with sanitizers: address,undefined or thread (empty: a normal build)")

if(NOT FERROX_SANITIZE)
  return()
endif()

if(NOT FERROX_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
  message(FATAL_ERROR "FERROX_SANITIZE=${FERROX_SANITIZE}: use address,undefined or thread")
endif()

set(ferrox_sanitize_flags -fsanitize=${FERROX_SANITIZE} -fno-omit-frame-pointer)
if(FERROX_SANITIZE MATCHES "undefined")
  # Undefined behaviour fails the test that runs into it instead of printing
  # a line that nobody reads.
  list(APPEND ferrox_sanitize_flags -fno-sanitize-recover=undefined)
endif()
add_compile_options(${ferrox_sanitize_flags})
add_link_options(-fsanitize=${FERROX_SANITIZE})

# -O1 with line tables instead of JUCE's -O3 (its recommended flags would come
# after ours on the command line and win).
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE "-O1 -g1 -DNDEBUG")
endforeach()
if(TARGET juce_recommended_config_flags)
  set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS "")
endif()

# The sanitizers' default options and suppression files (tests/sanitizers),
# linked into every test and fuzz program by ferrox_sanitizer_options(<target>).
add_library(ferrox_sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/tests/sanitizers/SanitizerOptions.cpp)
target_compile_definitions(ferrox_sanitizer_options PRIVATE
  FERROX_SANITIZER_DIR="${PROJECT_SOURCE_DIR}/tests/sanitizers")
function(ferrox_sanitizer_options target)
  target_link_libraries(${target} PRIVATE ferrox_sanitizer_options)
endfunction()

message(STATUS "Sanitizer build: -fsanitize=${FERROX_SANITIZE}")
