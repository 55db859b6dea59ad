# Checks the include arrows between the program's folders: a file includes only from its own
# folder and the folders of lower layers, the standard-library-only core includes no Qt, and the
# windows include no Qt SQL (their queries are the library's).
# Run as: cmake -DSOURCE_ROOT=... -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

# The layers, lowest first, as the README lists them.
set(layers
    base link report/image report/model report/files report/desktop report/text report/word
    assessment export library pdf download ui records app sim cli)

# Folders whose sources go into varne_core, less the files that carry an outside part.
set(core_folders base link report/image report/model report/text assessment export)
set(outside_part_files link/CMSComm link/CMSCommQt link/CMSCommWin32 link/SerialPortDriver)
# Folders of windows: every query they make is a function of library/.
set(window_folders ui records app)

function(folder_of path out)
    if(path MATCHES "^report/([a-z]+)/")
        set(${out} "report/${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(path MATCHES "^([a-z]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(failures "")
foreach(layer IN LISTS layers)
    file(GLOB sources RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/${layer}/*.h
         ${SOURCE_ROOT}/${layer}/*.cpp)
    list(FIND layers ${layer} own_rank)
    foreach(source IN LISTS sources)
        file(STRINGS ${SOURCE_ROOT}/${source} includes REGEX "^#include [<\"]")
        foreach(line IN LISTS includes)
            if(line MATCHES "^#include \"([^\"]+)\"")
                folder_of("${CMAKE_MATCH_1}" target)
                list(FIND layers "${target}" rank)
                if(rank GREATER own_rank)
                    string(APPEND failures "  ${source} includes ${CMAKE_MATCH_1} (${target} is above ${layer})\n")
                endif()
            elseif(line MATCHES "^#include <((QtSql/)?QSql[A-Za-z]*|QtSql)>" AND layer IN_LIST window_folders)
                string(APPEND failures "  ${source} includes Qt SQL (<${CMAKE_MATCH_1}>): a window's queries belong in library/\n")
            elseif(line MATCHES "^#include <Q" AND layer IN_LIST core_folders)
                string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${source}")
                if(NOT stem IN_LIST outside_part_files)
                    string(APPEND failures "  ${source} includes Qt (${line}) in the standard-library-only core\n")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Include arrows against the layers:\n${failures}")
endif()
