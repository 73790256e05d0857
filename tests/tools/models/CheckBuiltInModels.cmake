# Reruns the model designer into a fresh folder and compares what it writes,
# file by file and byte for byte, with the committed model files.
# Arguments: -DPYTHON=<interpreter> -DDESIGNER=<design_models.py>
#            -DMODELS=<committed folder> -DOUT=<scratch folder>
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON} ${DESIGNER} --out ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${DESIGNER} failed: ${result}")
endif()

file(GLOB generated RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${MODELS} ${MODELS}/*)
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "The designer writes ${generated}\nbut the committed models are ${committed}")
endif()

set(changed)
foreach(name IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${MODELS}/${name} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND changed ${name})
  endif()
endforeach()
if(changed)
  message(FATAL_ERROR "Regenerated models differ from the committed ones: ${changed}\n"
                      "(scripts/assets/models.sh rewrites them)")
endif()
list(LENGTH generated count)
message(STATUS "${count} model files regenerated unchanged")
