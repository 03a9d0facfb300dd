# Strips the debug sections from every DLL in FOLDER (Qt's and MinGW's come
# with theirs, more than half of the shipped size); the install's --strip
# strips only the project's own targets.
# Usage: cmake -DSTRIP=<strip> -DFOLDER=<folder> -P strip-dlls.cmake
file(GLOB_RECURSE dlls "${FOLDER}/*.dll")
foreach(dll ${dlls})
  execute_process(COMMAND "${STRIP}" --strip-debug "${dll}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not strip ${dll}")
  endif()
endforeach()
