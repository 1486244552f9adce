# The writers' messages of the catalogue, as a C++ table the library is built with.
#
# A writer keeps its notes and refusals in the catalogue's source language; the window and the
# console find the message again in the text to say it in the interface language
# (src/core/i18n/WriterMessages.h). The table lets them find every message of the catalogue,
# also one that no writer of this process has made yet. It is made from the source-language
# catalogue whenever that changes (the file is a dependency of the configuration).
#
# corvane_write_writer_messages(<catalogue .ts> <output .inc> <context>...)
# writes one line {"<context>", "<source>"}, for each message of the contexts named.
# The text of a catalogue line (XML, with the characters CMake's lists give a meaning set aside)
# as the inside of a C string literal, in `variable`.
function(corvane_catalogue_literal variable text)
    # The characters set aside, then XML's escapes (";" ends each), then C's.
    string(REPLACE "__corvane_semicolon__" ";" text "${text}")
    string(REPLACE "__corvane_open__" "[" text "${text}")
    string(REPLACE "__corvane_close__" "]" text "${text}")
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The lines of a catalogue, one list element each, in `variable`.
function(corvane_catalogue_lines variable catalogue)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${catalogue}")
    file(READ "${catalogue}" content)
    string(REPLACE ";" "__corvane_semicolon__" content "${content}")
    string(REPLACE "[" "__corvane_open__" content "${content}")
    string(REPLACE "]" "__corvane_close__" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

# `table` written to `output`, only when it changed, so that the library is not rebuilt for
# nothing.
function(corvane_write_table output table)
    set(previous "")
    if(EXISTS "${output}")
        file(READ "${output}" previous)
    endif()
    if(NOT previous STREQUAL table)
        file(WRITE "${output}" "${table}")
    endif()
endfunction()

# The messages of `contexts` in `catalogue` as table lines written to `output`: each message's
# context and source and, when `translated` is true, its translation too.
function(corvane_write_message_table catalogue output translated)
    set(contexts ${ARGN})
    corvane_catalogue_lines(lines "${catalogue}")
    set(table "// Made by cmake/CorvaneWriterMessages.cmake from ${catalogue}; do not edit.\n")
    set(context "")
    set(wanted FALSE)
    set(source "")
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
            corvane_catalogue_literal(source "${CMAKE_MATCH_1}")
            if(NOT translated)
                string(APPEND table "{\"${context}\", \"${source}\"},\n")
                math(EXPR count "${count} + 1")
            endif()
        elseif(translated AND wanted AND line MATCHES "<translation")
            if(NOT line MATCHES "^[ \t]*<translation>(.*)</translation>[ \t]*$")
                message(FATAL_ERROR
                    "${catalogue}: a translation of ${context} is unfinished or spans lines: ${line}")
            endif()
            corvane_catalogue_literal(text "${CMAKE_MATCH_1}")
            string(APPEND table "{\"${context}\", \"${source}\", \"${text}\"},\n")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${catalogue} holds no message of ${contexts}")
    endif()
    corvane_write_table("${output}" "${table}")
endfunction()

function(corvane_write_writer_messages catalogue output)
    corvane_write_message_table("${catalogue}" "${output}" FALSE ${ARGN})
endfunction()

# The messages made in English of the English catalogue: those of the stages, the commit and its
# staging, the cache and the console, which make each text from its message's English words, so
# that their log stays English (src/core/i18n/WriterMessages.h).
#
# corvane_write_english_messages(<English catalogue .ts> <output .inc> <context>...)
# writes one line {"<context>", "<source>", "<translation>"}, for each message of the contexts
# named.
function(corvane_write_english_messages catalogue output)
    corvane_write_message_table("${catalogue}" "${output}" TRUE ${ARGN})
endfunction()
