# Refuses offer settings at configure time that the program would otherwise refuse, or drop, only when an
# offer runs. Included by offers/CMakeLists.txt; "cmake -D<setting>=<value> -P OfferSettings.cmake" checks
# the settings given on its command line alone.

# Hex of one SHA-256, ':' between byte pairs allowed; letter case free.
function(quillane_is_sha256 text result)
    string(REPLACE ":" "" digits "${text}")
    string(LENGTH "${digits}" length)
    if(length EQUAL 64 AND digits MATCHES "^[0-9A-Fa-f]+$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(quillane_check_offer_settings)
    foreach(setting QUILLANE_MAKER_TOOL_DOWNLOAD_BASE QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE)
        set(value "${${setting}}")
        if(NOT value STREQUAL "" AND NOT value MATCHES "^[Hh][Tt][Tt][Pp][Ss]://[^/]")
            message(FATAL_ERROR "${setting} is \"${value}\": the download base must be https://host[:port] "
                "(the program runs what it downloads, elevated and silently), or empty for no download.")
        endif()
    endforeach()

    foreach(setting QUILLANE_MAKER_TOOL_INSTALLER_SHA256 QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256)
        set(value "${${setting}}")
        if(NOT value STREQUAL "")
            quillane_is_sha256("${value}" ok)
            if(NOT ok)
                message(FATAL_ERROR "${setting} is \"${value}\": it must be the installer's SHA-256, 64 hex "
                    "digits (':' between byte pairs allowed), or empty to accept any file of a pinned signer.")
            endif()
        endif()
    endforeach()

    # Entries separated by ',', ';' or white space, each one SHA-256 thumbprint.
    string(REGEX REPLACE "[,; \t\r\n]+" ";" entries "${QUILLANE_INSTALLER_SIGNER_SHA256}")
    foreach(entry IN LISTS entries)
        if(NOT entry STREQUAL "")
            quillane_is_sha256("${entry}" ok)
            if(NOT ok)
                message(FATAL_ERROR "QUILLANE_INSTALLER_SIGNER_SHA256 holds \"${entry}\": each entry must be the "
                    "SHA-256 thumbprint of a signer certificate, 64 hex digits (':' between byte pairs "
                    "allowed); separate entries with ',', ';' or spaces.")
            endif()
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
    quillane_check_offer_settings()
endif()
