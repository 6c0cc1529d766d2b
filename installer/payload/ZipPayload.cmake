# Makes one payload archive at build time (script mode):
#   cmake -DINPUT=<file or folder> -DITEM=<entry name> -DOUTPUT=<zip> -P ZipPayload.cmake
# A file goes in as the single entry ITEM; a folder goes in with its whole tree, its top-level
# names as the archive's top level. An empty INPUT (a build that has no such program) writes an
# empty file, which the installer carries as no archive: the format is then not offered.
if(NOT INPUT)
    file(WRITE ${OUTPUT} "")
    return()
endif()
set(work ${OUTPUT}.d)
file(REMOVE_RECURSE ${work} ${OUTPUT})
file(MAKE_DIRECTORY ${work})
if(IS_DIRECTORY ${INPUT})
    file(COPY ${INPUT}/ DESTINATION ${work})
    file(GLOB names RELATIVE ${work} ${work}/*)
else()
    file(COPY_FILE ${INPUT} ${work}/${ITEM})
    set(names ${ITEM})
endif()
list(SORT names)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip -- ${names}
                WORKING_DIRECTORY ${work} RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${work})
if(failed)
    message(FATAL_ERROR "Could not make ${OUTPUT}")
endif()
