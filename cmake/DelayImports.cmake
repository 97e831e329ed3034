# Import libraries whose functions bind on their first call: the DLL is mapped only when a run uses it,
# not at start-up. The delay-load helper loads it by name, after the program has narrowed every library
# search to the system folder (protectDllSearch). For x86_64 only: on i686, binutils' delay-load libraries
# break GCC's dllimport calls (binutils bug 14339).
#   quillane_delay_import(<variable> <dll> <function>@<bytes> ...): appends the library's path to <variable>
function(quillane_delay_import variable dll)
    set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
    foreach(function ${ARGN})
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            string(REGEX REPLACE "@[0-9]+$" "" function ${function})
        endif()
        string(APPEND def "${function}\n")
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/delay-imports)
    file(CONFIGURE OUTPUT ${dir}/${dll}.def CONTENT "${def}")
    set(library ${dir}/lib${dll}-delay.a)
    execute_process(
        COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${dir}/${dll}.def --dllname ${dll}.dll
                --output-delaylib ${library}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dlltool could not make ${library}")
    endif()
    set(${variable} ${${variable}} ${library} PARENT_SCOPE)
endfunction()
