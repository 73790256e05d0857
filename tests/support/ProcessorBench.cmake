# The processor bench (ProcessorBench.h): every processor test runs its
# processor on it, and so does the registry-wide benchmark. The tests and the
# benchmarks both include this file; the first to do so defines the library.
include_guard(GLOBAL)

find_package(GTest CONFIG REQUIRED)
add_library(ferrox_processor_bench STATIC ${CMAKE_CURRENT_LIST_DIR}/ProcessorBench.cpp ${CMAKE_CURRENT_LIST_DIR}/ProcessorBench.h)
target_include_directories(ferrox_processor_bench PUBLIC ${PROJECT_SOURCE_DIR}/tests)
# The helpers in the header report through GoogleTest.
target_link_libraries(ferrox_processor_bench PUBLIC thrum_processor_registry GTest::gtest)
