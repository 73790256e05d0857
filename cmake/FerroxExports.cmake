# ferrox_export_entry_points_only(<target>): links a plug-in module so that its
# dynamic symbol table holds the VST3 entry points alone. Hidden visibility
# (set for the whole build) covers our code and JUCE's; the map also hides the
# template instances of the standard library, which its headers keep visible.
function(ferrox_export_entry_points_only target)
  set(map ${PROJECT_SOURCE_DIR}/cmake/vst3-entry-points.map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
