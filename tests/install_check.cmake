# Installs the build into a staging DESTDIR and plays the installed game's autoplay from a folder
# that is neither the source nor the build tree, with no content path given: the binary must find
# share/duskhouse/content beside itself. Run by ctest as `installed_autoplay`.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/elsewhere)
set(ENV{DESTDIR} ${STAGE}/root)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${errors}")
endif()
set(game ${STAGE}/root/usr/bin/duskhouse)
foreach(needed ${game} ${STAGE}/root/usr/share/duskhouse/content/scenes/GamePlay.json
               ${STAGE}/root/usr/share/doc/duskhouse/README.md)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "not installed: ${needed}")
  endif()
endforeach()
execute_process(COMMAND ${game} --version RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^duskhouse [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "--version printed \"${version}\" (exit ${result})")
endif()
unset(ENV{DUSKHOUSE_CONTENT})
execute_process(COMMAND ${game} --headless WORKING_DIRECTORY ${STAGE}/elsewhere
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "autoplay: played 15 level\\(s\\)")
  message(FATAL_ERROR "the installed autoplay failed (exit ${result}):\n${out}\n${err}")
endif()
message(STATUS "installed ${version}")
