# Writes OUTPUT = IMAGE followed by OVERLAY, whole or not at all.
# cmake -DIMAGE=<file> -DOVERLAY=<file> -DOUTPUT=<file> -P append_overlay.cmake
foreach(var IMAGE OVERLAY OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "append_overlay.cmake needs -D${var}=<file>")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E cat ${IMAGE} ${OVERLAY}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "cannot append ${OVERLAY} to ${IMAGE}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
