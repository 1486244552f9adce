# The writers' messages of the catalogue, as a C++ table the library is built with.
#
# A writer keeps its notes and refusals in the catalogue's source language; the window and the
# console find the message again in the text to say it in the interface language
# (src/export/core/WriterMessages.h). The table lets them find every message of the catalogue,
# also one that no writer of this process has made yet. It is made from the source-language
# catalogue whenever that changes (the file is a dependency of the configuration).
#
# corvane_write_writer_messages(<catalogue .ts> <output .inc> <context>...)
# writes one line {"<context>", "<source>"}, for each message of the contexts named.
function(corvane_write_writer_messages catalogue output)
    set(contexts ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${catalogue}")
    # One list element per line: the characters CMake's lists give a meaning are set aside.
    file(READ "${catalogue}" content)
    string(REPLACE ";" "__corvane_semicolon__" content "${content}")
    string(REPLACE "[" "__corvane_open__" content "${content}")
    string(REPLACE "]" "__corvane_close__" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(table "// Made by cmake/CorvaneWriterMessages.cmake from ${catalogue}; do not edit.\n")
    set(context "")
    set(wanted FALSE)
    set(count 0)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*<name>(.*)</name>[ \t]*$")
            set(context "${CMAKE_MATCH_1}")
            list(FIND contexts "${context}" found)
            if(found EQUAL -1)
                set(wanted FALSE)
            else()
                set(wanted TRUE)
            endif()
        elseif(wanted AND line MATCHES "<source>")
            if(NOT line MATCHES "^[ \t]*<source>(.*)</source>[ \t]*$")
                message(FATAL_ERROR "${catalogue}: a source of ${context} spans lines: ${line}")
            endif()
            set(text "${CMAKE_MATCH_1}")
            # XML's escapes, then C's.
            string(REPLACE "&lt;" "<" text "${text}")
            string(REPLACE "&gt;" ">" text "${text}")
            string(REPLACE "&quot;" "\"" text "${text}")
            string(REPLACE "&apos;" "'" text "${text}")
            string(REPLACE "&amp;" "&" text "${text}")
            string(REPLACE "\\" "\\\\" text "${text}")
            string(REPLACE "\"" "\\\"" text "${text}")
            string(REPLACE "__corvane_semicolon__" ";" text "${text}")
            string(REPLACE "__corvane_open__" "[" text "${text}")
            string(REPLACE "__corvane_close__" "]" text "${text}")
            string(APPEND table "{\"${context}\", \"${text}\"},\n")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${catalogue} holds no message of ${contexts}")
    endif()
    # Written only when it changed, so that the library is not rebuilt for nothing.
    set(previous "")
    if(EXISTS "${output}")
        file(READ "${output}" previous)
    endif()
    if(NOT previous STREQUAL table)
        file(WRITE "${output}" "${table}")
    endif()
endfunction()
