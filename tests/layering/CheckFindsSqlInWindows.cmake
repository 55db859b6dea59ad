# Runs CheckLayers.cmake on a small tree whose window files include Qt SQL: each must be named
# with its header, and the files that may (the library) or that do not must not be.
# Run as: cmake -DCHECK=.../CheckLayers.cmake -DTREE=.../sql_in_windows -P CheckFindsSqlInWindows.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${TREE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "The check passed a tree whose windows include Qt SQL:\n${output}")
endif()

set(expected
    "records/TableQuery.cpp includes Qt SQL (<QSqlQuery>)"
    "ui/DialogQuery.h includes Qt SQL (<QtSql/QSqlDatabase>)"
    "app/AppQuery.cpp includes Qt SQL (<QtSql>)")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The check did not say \"${line}\":\n${output}")
    endif()
endforeach()
foreach(innocent IN ITEMS records/CleanView.cpp library/LibraryQuery.cpp)
    string(FIND "${output}" "${innocent}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "The check blamed ${innocent}:\n${output}")
    endif()
endforeach()
