# The rooms of src/platform/, each a library of its own that links only what
# it uses, and the pages over them.
#
#   kinfolio_room(<name> <what it links>...)
#
# makes the library platform_<name> of the files in src/platform/<name>/.
# What it links is a room declared before it (by its name: core, data, ...)
# or a library target (Qt6::Core, SQLite::SQLite3, ...). A room can link only
# rooms declared above it, so the rooms never depend on each other in a ring.
#
# The build keeps the rooms: a file's include paths hold only the Qt modules
# its library links, and before a library is compiled its files' includes
# are checked (cmake/checkIncludes.cmake), so that a room includes headers of
# no room it does not link, and sqlite3.h, ICU and fontconfig are included
# only where they are linked by name.

set(KINFOLIO_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/checkIncludes.cmake)
set_property(GLOBAL PROPERTY KINFOLIO_ROOMS "")

# Writes what the include check of a library needs to know, and makes the
# library wait for the check. rooms: the rooms its files may include;
# libraries: the libraries it links by name.
function(kinfolio_check_includes target label files rooms libraries)
    set(config ${CMAKE_BINARY_DIR}/includeChecks/${target}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/includeChecks/${target}.checked)
    file(CONFIGURE OUTPUT ${config} CONTENT
"set(WHAT \"@label@\")
set(FILES \"@files@\")
set(ROOMS \"@rooms@\")
set(LIBRARIES \"@libraries@\")
" @ONLY)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -DSTAMP=${stamp} -P ${KINFOLIO_CHECK_INCLUDES}
        DEPENDS ${files} ${config} ${KINFOLIO_CHECK_INCLUDES}
        COMMENT "Checking the includes of ${label}" VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
endfunction()

function(kinfolio_room name)
    set(folder ${CMAKE_SOURCE_DIR}/src/platform/${name})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    # The sound module is built on its own (almanorsound).
    list(FILTER sources EXCLUDE REGEX "/mediaSound\\.cpp$")
    add_library(platform_${name} STATIC ${sources})
    target_include_directories(platform_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)

    set(rooms ${name})
    set(libraries "")
    foreach(item IN LISTS ARGN)
        if(TARGET platform_${item})
            target_link_libraries(platform_${name} PUBLIC platform_${item})
            get_property(reach TARGET platform_${item} PROPERTY KINFOLIO_ROOM_REACH)
            list(APPEND rooms ${reach})
        elseif(item MATCHES "::")
            target_link_libraries(platform_${name} PUBLIC ${item})
            list(APPEND libraries ${item})
        else()
            message(FATAL_ERROR "The room ${name} links ${item}: a room is declared before the rooms that link it, "
                                "and a library is named by its target (Qt6::Core)")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES rooms)
    set_property(TARGET platform_${name} PROPERTY KINFOLIO_ROOM_REACH ${rooms})
    set_property(GLOBAL APPEND PROPERTY KINFOLIO_ROOMS ${name})
    kinfolio_check_includes(platform_${name} "the ${name} room" "${sources}" "${rooms}" "${libraries}")
endfunction()

# The pages: every folder of src/ but the platform's (and main.cpp), over
# every room and the libraries named.
function(kinfolio_pages target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/platform/")
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/main.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    get_property(rooms GLOBAL PROPERTY KINFOLIO_ROOMS)
    foreach(room IN LISTS rooms)
        target_link_libraries(${target} PUBLIC platform_${room})
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARGN})
    kinfolio_check_includes(${target} "the pages" "${sources}" "${rooms}" "${ARGN}")
endfunction()
