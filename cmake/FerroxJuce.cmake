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

# Release builds stay portable: no machine-specific instruction sets.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(ferrox_juce PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-msse2>)
endif()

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
