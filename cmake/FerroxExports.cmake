# ferrox_export_entry_points_only(<target> [MAP <file>] [KEEP <symbol>...]):
# links a plug-in module so that its dynamic symbol table holds the VST3
# entry points alone, or the names of another version script (MAP). Hidden
# visibility (set for the whole build) covers our code and JUCE's; the map
# also hides the template instances of the standard library, which its
# headers keep visible. KEEP names symbols whose objects are linked in even
# when nothing in the module calls them, so that they stay exported.
function(ferrox_export_entry_points_only target)
  cmake_parse_arguments(arg "" "MAP" "KEEP" ${ARGN})
  set(map ${PROJECT_SOURCE_DIR}/cmake/vst3-entry-points.map)
  if(arg_MAP)
    set(map ${arg_MAP})
  endif()
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  foreach(symbol IN LISTS arg_KEEP)
    target_link_options(${target} PRIVATE "LINKER:--undefined=${symbol}")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
