# What the checking builds (FERROX_SANITIZE, see cmake/FerroxSanitize.cmake)
# build and run. Everything else is left out of them.

# Under AddressSanitizer + UndefinedBehaviorSanitizer: every test executable
# that needs no display (test.sh runs them without one).
set(FERROX_ASAN_TEST_EXECUTABLES
  thrum_dsp_tests
  thrum_neural_tests
  thrum_core_tests
  thrum_graph_tests
  thrum_plugin_tests
  thrum_processor_registry_tests
  thrum_processors_common_tests
  thrum_processors_utility_tests
  thrum_processors_drive_tests
  thrum_processors_tone_tests
  thrum_processors_modulation_tests
  thrum_processors_other_tests
  thrum_krusher_tests
  thrum_processors_plugin_tests
  thrum_gui_editor_tests
  marrow_tests
  tallow_tests
  thrum_impulse_responses_tests
  tools_impulse_responses_tests
  tools_schematics_tests
  tools_textures_tests)

# Left out of every checking build, one "<executable> <gtest pattern>" a
# line, each with its reason.
set(FERROX_SANITIZER_EXCLUDED_TESTS
  # The crash handler's tests fault on purpose and check which signal
  # handlers run; the sanitizers catch those faults and install their own
  # handlers first.
  "thrum_core_tests CrashHandlerTest.*"
  "thrum_core_tests SignalDispositionTest.*"
  "thrum_core_tests EveryFatalSignal/FatalSignalTest.*"
  # It holds every program change to the host's wait of 5 s; under the
  # sanitizers the factory programs with the circuit models' warm-ups take
  # longer to load than that (the plain build runs it).
  "thrum_plugin_tests ThrumHostThreadTest.ProgramChangesAndRestoresFromAHostThreadWhileAudioRunsAndTheUserUndoes")

# Under ThreadSanitizer: the tests where audio runs on one thread while
# another edits the graph, restores state, changes a model or hands values
# across, one "<executable> <gtest pattern>" a line. To add a test, add its
# line here.
set(FERROX_TSAN_TESTS
  "thrum_core_tests ForwardingParameterTest.*"
  "thrum_core_tests DeferredAction*.*"
  "thrum_core_tests AudioUIBackgroundTaskTest.*"
  "thrum_core_tests SharedObjects.Concurrent*"
  "thrum_plugin_tests ThrumTest.OnTheAudioThreadAFactorChangeIsPreparedOnTheMessageThreadWhileAudioPassesThrough"
  "thrum_plugin_tests ThrumTest.BlocksPassUntouchedWhileAGraphEditHoldsTheLock"
  "thrum_plugin_tests ThrumStateRestoreTest.StatesRestoredOnAHostThreadWhileAudioRunsTakeEffectWhole"
  "thrum_plugin_tests ThrumHostThreadTest.*"
  "thrum_graph_tests ProcessorChainStateHelperTest.ALoadFromAnotherThreadRunsOnTheMessageThreadAndSignalsLast"
  "thrum_graph_tests ProcessorChainStateHelperTest.ALoadIsDeliveredAfterItsCallerGaveUpAndWithAFullQueue"
  "thrum_graph_tests ProcessorChainStateHelperTest.SavingOnAnotherThreadWhileTheGraphIsEditedSeesWholeGraphs"
  "marrow_tests MarrowProcessorTest.*WhileAudioRuns*"
  "tallow_tests TallowPlugin.CurveSentWhileAudioRunsIsAdoptedWhole"
  "thrum_processors_drive_tests DEDU.SeedChangesWhileAudioRunsGiveBoundedBlocks"
  "thrum_processors_drive_tests DEDU.SeedAutomationOffTheMessageThreadBuildsOnTheMessageThread"
  "thrum_gui_editor_tests CableTest.EditsWhileTheDrawingThreadRuns"
  "thrum_processors_other_tests Krusher.TwoOnParallelThreads*")

# ferrox_sanitizer_filter(<executable> <out-var>): in a checking build, the
# gtest filter of the executable's tests to run ("*" for all), or "" when the
# executable is not part of this build. In a normal build always "*".
function(ferrox_sanitizer_filter executable out_var)
  set(filter "")
  if(NOT FERROX_SANITIZE)
    set(filter "*")
  elseif(FERROX_SANITIZE STREQUAL "thread")
    set(patterns)
    foreach(entry IN LISTS FERROX_TSAN_TESTS)
      separate_arguments(fields UNIX_COMMAND "${entry}")
      list(GET fields 0 entry_executable)
      list(GET fields 1 entry_pattern)
      if(entry_executable STREQUAL executable)
        list(APPEND patterns ${entry_pattern})
      endif()
    endforeach()
    list(JOIN patterns ":" filter)
  elseif(executable IN_LIST FERROX_ASAN_TEST_EXECUTABLES)
    set(filter "*")
  endif()

  if(FERROX_SANITIZE AND NOT filter STREQUAL "")
    set(excluded)
    foreach(entry IN LISTS FERROX_SANITIZER_EXCLUDED_TESTS)
      separate_arguments(fields UNIX_COMMAND "${entry}")
      list(GET fields 0 entry_executable)
      list(GET fields 1 entry_pattern)
      if(entry_executable STREQUAL executable)
        list(APPEND excluded ${entry_pattern})
      endif()
    endforeach()
    if(excluded)
      list(JOIN excluded ":" excluded)
      set(filter "${filter}-${excluded}")
    endif()
  endif()
  set(${out_var} "${filter}" PARENT_SCOPE)
endfunction()

# ferrox_sanitizer_test_built(<executable>): records a test executable of a
# checking build under the target ferrox_sanitizer_tests, which builds them all.
if(FERROX_SANITIZE AND NOT TARGET ferrox_sanitizer_tests)
  add_custom_target(ferrox_sanitizer_tests)
endif()
function(ferrox_sanitizer_test_built executable)
  if(FERROX_SANITIZE)
    add_dependencies(ferrox_sanitizer_tests ${executable})
    ferrox_sanitizer_options(${executable})
  endif()
endfunction()
