# Lists every function that the AVX translation unit defines with vague
# linkage (inline functions and template instances, which the linker merges
# across objects) and fails unless each one belongs to an AVX type.
list(FILTER OBJECTS INCLUDE REGEX "AvxKernels\\.cpp\\.o$")
list(LENGTH OBJECTS count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one AVX object, found: ${OBJECTS}")
endif()

execute_process(COMMAND ${NM} -C --defined-only ${OBJECTS}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${OBJECTS}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(shared "")
set(checked 0)
foreach(line IN LISTS lines)
  # "address type name": W/V are weak (merged) definitions, u unique globals.
  if(line MATCHES "^[0-9a-f]+ ([WVu]) (.*)$")
    math(EXPR checked "${checked} + 1")
    set(name "${CMAKE_MATCH_2}")
    # DW.ref.* are the exception-handling personality pointers: data, not code.
    if(NOT name MATCHES "AvxBuild|xsimd::avx" AND NOT name MATCHES "^DW\\.ref\\.")
      string(APPEND shared "\n  ${name}")
    endif()
  endif()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no merged functions found in the AVX object: the check sees nothing")
endif()
if(shared)
  message(FATAL_ERROR "the AVX unit defines functions that other units may share:${shared}")
endif()
message(STATUS "${checked} merged definitions in the AVX unit, all of AVX types")
