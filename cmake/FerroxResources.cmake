# ferrox_add_resources(<target> NAMESPACE <namespace> FILES <file>...):
# a static library holding the files as byte arrays in <namespace>, declared in
# the generated header "<namespace>.h" on the library's include path, with
# <namespace>::getNamedResource to find an asset by name. Relative paths are
# taken from the calling folder; catalogue order is the order given.
function(ferrox_add_resources target)
  cmake_parse_arguments(arg "" "NAMESPACE" "FILES" ${ARGN})
  if(NOT arg_NAMESPACE)
    message(FATAL_ERROR "ferrox_add_resources(${target}): NAMESPACE is required")
  endif()

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(header ${out_dir}/${arg_NAMESPACE}.h)
  set(source ${out_dir}/${arg_NAMESPACE}.cpp)
  set(list_file ${out_dir}/files.txt)

  set(files)
  foreach(file IN LISTS arg_FILES)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${file})
  endforeach()

  # The names go through a file rather than the command line, which has a
  # length limit on some systems; it is rewritten only when the list changes.
  list(JOIN files "\n" list_content)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${list_content}\n" @ONLY)

  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND embed_resources ${arg_NAMESPACE} ${list_file} ${header} ${source}
    DEPENDS embed_resources ${list_file} ${files}
    COMMENT "Embedding ${target} resources"
    VERBATIM)

  add_library(${target} STATIC ${source} ${header})
  target_include_directories(${target} PUBLIC ${out_dir})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
