# The last CTest entry of a test program run in parts (tests/CMakeLists.txt, corvane_split_test):
# runs every test function, and every row, of the program that no other part names, and checks
# the names of the other parts against the program's own list of functions and rows, so that
# each runs in exactly one entry: a name the program does not have, or one that two parts name
# (a function and one of its rows, say), fails here.
#
# cmake -DPROGRAM=<test program> [-DPRELOAD=<library>] -P RunTestProgramRest.cmake -- <name>...
# Each <name> is one the other parts name, as Qt Test takes it: "function" or "function:row".
# PRELOAD is put into the program's LD_PRELOAD (not into this one's).

cmake_minimum_required(VERSION 3.25)

if(NOT PROGRAM)
    message(FATAL_ERROR "RunTestProgramRest: PROGRAM is not set")
endif()
if(PRELOAD)
    set(ENV{LD_PRELOAD} "${PRELOAD}")
endif()

# The names of the other parts: the arguments after "--".
set(claimed "")
set(after_separator FALSE)
math(EXPR last_argument "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last_argument})
    if(after_separator)
        list(APPEND claimed "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_separator TRUE)
    endif()
endforeach()

# The program's functions and their rows: one line a row, "<class> <function> <row>", or
# "<class> <function>" for a function without rows. A name is any text ("0", "off", "x-NOTFOUND"
# among them), so each list below is asked for its length, never for its truth.
execute_process(COMMAND "${PROGRAM}" -datatags
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "RunTestProgramRest: ${PROGRAM} -datatags failed (${listed}):\n"
        "${listing}${listing_errors}")
endif()
# A row whose name holds a character CMake's lists give a meaning cannot be named here.
string(REGEX REPLACE "[][;]" "__corvane_list_character__" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(functions "")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
        message(FATAL_ERROR "RunTestProgramRest: a line of ${PROGRAM} -datatags not understood: ${line}")
    endif()
    set(function "${CMAKE_MATCH_1}")
    set(row "${CMAKE_MATCH_3}")
    if(row MATCHES "__corvane_list_character__|__global__")
        message(FATAL_ERROR "RunTestProgramRest: a row of ${function} that cannot be named "
            "on its own: ${row}")
    endif()
    if(NOT function IN_LIST functions)
        list(APPEND functions "${function}")
        set(rows_${function} "")
    endif()
    if(NOT row STREQUAL "")
        list(APPEND rows_${function} "${row}")
    endif()
endforeach()
list(LENGTH functions function_count)
if(function_count EQUAL 0)
    message(FATAL_ERROR "RunTestProgramRest: ${PROGRAM} lists no test function")
endif()

# Each name of the other parts: a function of the program, or a row of one, named once.
set(faults "")
foreach(name IN LISTS claimed)
    string(FIND "${name}" ":" colon)
    if(colon EQUAL -1)
        set(function "${name}")
        set(row "")
    else()
        string(SUBSTRING "${name}" 0 ${colon} function)
        math(EXPR row_start "${colon} + 1")
        string(SUBSTRING "${name}" ${row_start} -1 row)
    endif()
    if(NOT function IN_LIST functions)
        string(APPEND faults "\n  ${name}: the program has no such test function")
        continue()
    endif()
    list(LENGTH claimed_rows_${function} rows_claimed)
    if(row STREQUAL "")
        if(claimed_whole_${function} OR rows_claimed GREATER 0)
            string(APPEND faults "\n  ${name}: named in two parts")
        endif()
        set(claimed_whole_${function} TRUE)
    else()
        if(NOT row IN_LIST rows_${function})
            string(APPEND faults "\n  ${name}: ${function} has no such row")
        elseif(claimed_whole_${function} OR row IN_LIST claimed_rows_${function})
            string(APPEND faults "\n  ${name}: named in two parts")
        endif()
        list(APPEND claimed_rows_${function} "${row}")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "RunTestProgramRest: the parts of ${PROGRAM} in tests/CMakeLists.txt "
        "do not match its test functions:${faults}")
endif()

# The rest: each function no part names, whole; of a function some of whose rows a part names,
# each other row.
set(rest "")
foreach(function IN LISTS functions)
    if(claimed_whole_${function})
        continue()
    endif()
    list(LENGTH claimed_rows_${function} rows_claimed)
    if(rows_claimed EQUAL 0)
        list(APPEND rest "${function}")
        continue()
    endif()
    foreach(row IN LISTS rows_${function})
        if(NOT row IN_LIST claimed_rows_${function})
            list(APPEND rest "${function}:${row}")
        endif()
    endforeach()
endforeach()
list(LENGTH rest rest_count)
if(rest_count EQUAL 0)
    message(STATUS "Every test function of ${PROGRAM} runs in another part.")
    return()
endif()
list(JOIN rest "\n  " rest_text)
message(STATUS "The functions and rows no other part names:\n  ${rest_text}")
execute_process(COMMAND "${PROGRAM}" ${rest} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${result})")
endif()
