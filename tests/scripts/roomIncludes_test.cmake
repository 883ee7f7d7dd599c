# The build keeps the rooms of src/platform/: a file that includes what its
# library does not link is refused before it is compiled, and the rooms that
# use no Qt Widgets are compiled without its include paths.
#   cmake -DBUILD=<build folder> -DCHECKER=<cmake/checkIncludes.cmake> -P roomIncludes_test.cmake
cmake_minimum_required(VERSION 3.21)

set(work ${BUILD}/roomIncludes_test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# Runs the include check of a library (as the build wrote it) on one probe
# file holding one include; refusal: a part of the message, or "" where the
# include is allowed.
function(probe library include refusal)
    string(MAKE_C_IDENTIFIER "${library}_${include}" name)
    file(WRITE ${work}/${name}.cpp "#include ${include}\n")
    file(READ ${BUILD}/includeChecks/${library}.cmake config)
    file(WRITE ${work}/${name}.cmake "${config}set(FILES ${work}/${name}.cpp)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DCONFIG=${work}/${name}.cmake -P ${CHECKER}
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(refusal STREQUAL "")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${library} may include ${include}, and was refused:\n${error}")
        endif()
    elseif(result EQUAL 0 OR NOT error MATCHES "${refusal}")
        message(SEND_ERROR "${library} including ${include} was not refused as \"${refusal}\":\n${error}")
    endif()
endfunction()

probe(platform_data "\"platform/widgets/guard.h\"" "guard.h is a header of the widgets room, which it does not link")
probe(platform_data "\"platform/print/printer.h\"" "a header of the print room")
probe(platform_data "<QtWidgets/QWidget>" "by its module's folder")
probe(platform_core "\"platform/data/database.h\"" "a header of the data room")
probe(platform_widgets "<sqlite3.h>" "SQLite, which it does not link")
probe(kinfolio "<sqlite3.h>" "SQLite, which it does not link")
probe(kinfolio "<unicode/ucol.h>" "ICU, which it does not link")
probe(platform_data "\"platform/core/clock.h\"" "")
probe(platform_data "<sqlite3.h>" "")
probe(platform_print "\"platform/widgets/dialogs.h\"" "")

# The compiler's include paths: no room but widgets and print (and no page)
# reaches Qt Widgets, and the data room has no Qt Gui either.
file(READ ${BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(seen "")
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(JSON command GET "${commands}" ${i} command)
    # The rooms' libraries (the sound module compiles files of its room too).
    set(room "")
    if(file MATCHES "/src/platform/(core|data|desktop|sound)/")
        set(room ${CMAKE_MATCH_1})
    endif()
    if(room AND command MATCHES "CMakeFiles/platform_${room}\\.dir/")
        list(APPEND seen ${room})
        if(command MATCHES "/QtWidgets")
            message(SEND_ERROR "${file} is compiled with Qt Widgets' include path")
        endif()
        if(room MATCHES "core|data|sound" AND command MATCHES "/QtGui")
            message(SEND_ERROR "${file} is compiled with Qt Gui's include path")
        endif()
    endif()
endforeach()
if(NOT "data" IN_LIST seen)
    message(SEND_ERROR "no file of the data room in ${BUILD}/compile_commands.json")
endif()
