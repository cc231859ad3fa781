# Runs one example program on a fixture and compares its standard output,
# standard error and exit status with the expected ones, byte for byte.
#
#   cmake -DPROGRAM=... -DNAME=... -DFIXTURES=... -DOUT=... [-DARGS=a|b] [-DSTDIN=file]
#         [-DSTDOUT=file] [-DSTDERR=file] [-DSTATUS=n] [-DENV=NAME=VALUE|...]
#         [-DWORKDIR=dir] [-DEMULATOR=command|args] -P check.cmake
#
# The expected outputs are FIXTURES/NAME.stdout and FIXTURES/NAME.stderr, or
# the files STDOUT and STDERR name; a missing one means an empty output.
# NO_COLOR is unset for the program unless ENV sets it.
cmake_minimum_required(VERSION 3.15...3.25)

foreach(required PROGRAM NAME FIXTURES OUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check.cmake needs -D${required}=...")
    endif()
endforeach()

file(MAKE_DIRECTORY "${OUT}")
set(empty "${OUT}/${NAME}.empty")
file(WRITE "${empty}" "")

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" env "${ENV}")
# A cross build's programs run under its emulator.
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT DEFINED STDIN)
    set(STDIN "${empty}")
endif()
if(NOT DEFINED WORKDIR)
    set(WORKDIR "${FIXTURES}")
endif()
if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()
foreach(stream stdout stderr)
    string(TOUPPER ${stream} given)
    if(DEFINED ${given})
        set(expected_${stream} "${${given}}")
    elseif(EXISTS "${FIXTURES}/${NAME}.${stream}")
        set(expected_${stream} "${FIXTURES}/${NAME}.${stream}")
    else()
        set(expected_${stream} "${empty}")
    endif()
endforeach()

set(actual_stdout "${OUT}/${NAME}.stdout")
set(actual_stderr "${OUT}/${NAME}.stderr")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=NO_COLOR ${env} ${emulator} "${PROGRAM}" ${args}
    WORKING_DIRECTORY "${WORKDIR}"
    INPUT_FILE "${STDIN}"
    OUTPUT_FILE "${actual_stdout}"
    ERROR_FILE "${actual_stderr}"
    RESULT_VARIABLE status)

set(failed FALSE)
if(NOT "${status}" STREQUAL "${STATUS}")
    message(SEND_ERROR "exit status ${status}, expected ${STATUS}")
    set(failed TRUE)
endif()
foreach(stream stdout stderr)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${actual_${stream}}" "${expected_${stream}}"
        RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
    if(differs)
        file(READ "${actual_${stream}}" shown LIMIT 4000)
        message(SEND_ERROR "${stream} differs from ${expected_${stream}}; "
                           "it is in ${actual_${stream}} and begins:\n${shown}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${NAME} failed")
endif()
