# One compile of the JUCE modules for every target.
#
# JUCE's module targets add their sources to whoever links them, so linking
# them into each plug-in and each test would compile JUCE again and again.
# Instead they are linked PRIVATE into this one static library; its include
# directories and definitions are re-exported so that consumers see the same
# configuration without pulling the module sources.

add_library(ferrox_juce STATIC)
set_target_properties(ferrox_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(ferrox_juce
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_dsp
    juce::juce_opengl
    juce::juce_gui_extra
  PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

target_compile_definitions(ferrox_juce PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_PLUGINHOST_VST3=1
  JUCE_USE_XRANDR=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Re-export what the modules set, so consumers compile against identical
# headers and configuration.
target_include_directories(ferrox_juce INTERFACE
  $<TARGET_PROPERTY:ferrox_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(ferrox_juce INTERFACE
  $<TARGET_PROPERTY:ferrox_juce,COMPILE_DEFINITIONS>)

find_package(Threads REQUIRED)

# Debian's JUCE uses the system codecs and X libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FERROX_JUCE_SYSLIBS REQUIRED IMPORTED_TARGET
  alsa freetype2 fontconfig x11 xext xinerama xrandr xcursor gl libpng libjpeg flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(ferrox_juce PUBLIC PkgConfig::FERROX_JUCE_SYSLIBS Threads::Threads ${CMAKE_DL_LIBS} rt)

# juce::dsp::FFT (under every juce::dsp::Convolution) runs on FFTW's single
# precision library, linked statically: JUCE's own fallback transform took most
# of a convolution's time. JUCE prefers a statically linked FFTW to every other
# engine. Statically, because the shared form opens "libfftw3f.so" by name at
# run time, which only the development package provides, so a host machine
# would silently fall back to the slow transform. Debian's archive is
# position-independent, so it links into the VST3 modules, whose version
# scripts keep its symbols out of their dynamic tables (no clash with a host's
# own FFTW). FFTW is GPL, as this project is.
find_library(FERROX_FFTW3F_STATIC NAMES libfftw3f.a REQUIRED)
target_compile_definitions(ferrox_juce PUBLIC JUCE_DSP_USE_STATIC_FFTW=1)
target_link_libraries(ferrox_juce PUBLIC ${FERROX_FFTW3F_STATIC} m)

# Release builds stay portable: no machine-specific instruction sets.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(ferrox_juce PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-msse2>)
endif()

# The JUCE module headers our units include, parsed once per build into one
# precompiled header that every library, test, benchmark and tool reuses:
# parsing them took most of an ordinary unit's compile time. The header is
# built by a target of its own with exactly the flags of its users (a checking
# build's sanitizer flags included), so GCC accepts it everywhere; a unit
# compiled with other instruction-set flags opts out with
# SKIP_PRECOMPILE_HEADERS. The JUCE modules themselves and the plug-in client
# units that juce_add_plugin makes are compiled without it: they define
# configuration macros before including the module headers.
# Libraries are compiled position-independent (-fPIC) and programs as
# position-independent executables (-fPIE); a precompiled header serves only
# one of the two, so there is one for each.
set(ferrox_juce_pch_headers
  "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_processors/juce_audio_processors.h$<ANGLE-R>>"
  "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_formats/juce_audio_formats.h$<ANGLE-R>>"
  "$<$<COMPILE_LANGUAGE:CXX>:<juce_dsp/juce_dsp.h$<ANGLE-R>>")
add_library(ferrox_juce_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/ferrox_juce_pch.cpp)
target_link_libraries(ferrox_juce_pch PRIVATE ferrox_juce)
target_precompile_headers(ferrox_juce_pch PRIVATE ${ferrox_juce_pch_headers})
add_library(ferrox_juce_pch_programs OBJECT ${CMAKE_CURRENT_LIST_DIR}/ferrox_juce_pch.cpp)
set_target_properties(ferrox_juce_pch_programs PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(ferrox_juce_pch_programs PRIVATE -fPIE)
target_link_libraries(ferrox_juce_pch_programs PRIVATE ferrox_juce)
target_precompile_headers(ferrox_juce_pch_programs PRIVATE ${ferrox_juce_pch_headers})

# ferrox_links_juce(<target> <out-var>): whether the target reaches
# ferrox_juce through its link libraries.
function(ferrox_links_juce target out_var)
  set(pending ${target})
  set(seen)
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    if(current STREQUAL "ferrox_juce")
      set(found TRUE)
      break()
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# ferrox_use_juce_pch_everywhere(): every compiled target below the top-level
# folder that links ferrox_juce reuses the shared precompiled header, except
# those that compile JUCE module sources themselves (they link a juce:: module
# target directly, as every juce_add_plugin target does). Called once, after
# all targets exist.
function(ferrox_use_juce_pch_everywhere)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR target MATCHES "^ferrox_juce(_pch|_pch_programs)?$")
        continue()
      endif()
      get_target_property(direct ${target} LINK_LIBRARIES)
      get_target_property(is_plugin ${target} JUCE_IS_PLUGIN)
      get_target_property(plugin_kind ${target} JUCE_TARGET_KIND_STRING)
      if(is_plugin OR plugin_kind
         OR (direct AND direct MATCHES "juce::juce_(core|events|data_structures|graphics|gui_basics|gui_extra|audio_[A-Za-z0-9_]+|dsp|opengl)(;|$)"))
        continue()
      endif()
      ferrox_links_juce(${target} links_juce)
      if(links_juce AND type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM ferrox_juce_pch_programs)
      elseif(links_juce)
        target_precompile_headers(${target} REUSE_FROM ferrox_juce_pch)
      endif()
    endforeach()
  endwhile()
endfunction()

# ferrox_add_library(<name> <folder> [DEPS ...] [INCLUDES ...]): a static library of all
# sources in one folder. A subsystem is one folder and one library, so a test
# links only what it needs and a new file is picked up without editing CMake.
function(ferrox_add_library name folder)
  cmake_parse_arguments(arg "" "" "DEPS;INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.h")
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_link_libraries(${name} PUBLIC ${arg_DEPS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${arg_INCLUDES})
  else()
    add_library(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${arg_DEPS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${arg_INCLUDES})
  endif()
endfunction()
