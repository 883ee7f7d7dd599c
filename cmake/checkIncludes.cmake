# Checks the includes of one library's files (cmake -DCONFIG=... -P):
# - a room's header ("platform/<room>/...") only from a library that links
#   that room;
# - sqlite3.h, ICU (<unicode/...>) and fontconfig only from a library that
#   links them by name;
# - Qt's classes by their names (<QWidget>), never by a module's folder
#   (<QtWidgets/QWidget>), so that the include paths of the Qt modules a
#   library links are the only way to them.
# CONFIG sets WHAT (the library as the message names it), FILES, ROOMS and
# LIBRARIES; STAMP is touched when every include is allowed.

cmake_minimum_required(VERSION 3.21)
include(${CONFIG})

set(problems "")
foreach(file IN LISTS FILES)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
        set(refused "")
        if(header MATCHES "^platform/([^/]+)/")
            if(NOT CMAKE_MATCH_1 IN_LIST ROOMS)
                set(refused "a header of the ${CMAKE_MATCH_1} room, which it does not link")
            endif()
        elseif(header STREQUAL "sqlite3.h")
            if(NOT "SQLite::SQLite3" IN_LIST LIBRARIES)
                set(refused "SQLite, which it does not link")
            endif()
        elseif(header MATCHES "^unicode/")
            if(NOT LIBRARIES MATCHES "ICU::")
                set(refused "ICU, which it does not link")
            endif()
        elseif(header MATCHES "^fontconfig/")
            if(NOT LIBRARIES MATCHES "Fontconfig::")
                set(refused "fontconfig, which it does not link")
            endif()
        elseif(header MATCHES "^Qt[A-Za-z]+/")
            set(refused "a Qt class by its module's folder: include it by its name")
        endif()
        if(refused)
            string(APPEND problems "\n  ${file}: ${header} is ${refused}")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes that ${WHAT} may not have:${problems}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
