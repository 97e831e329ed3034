cmake_minimum_required(VERSION 3.25)
# Runs the offer settings check (CHECK) on each case in a cmake of its own and compares: a case that must
# fail has to fail with a message naming its setting; a good one has to pass.
set(pin "f6d3c03900fa834402ad7d19263c835fbed0cc1c5d90e7dd35896245164952b6")
set(colons "F6:D3:C0:39:00:FA:83:44:02:AD:7D:19:26:3C:83:5F:BE:D0:CC:1C:5D:90:E7:DD:35:89:62:45:16:49:52:B6")
string(SUBSTRING "${pin}" 0 40 sha1)

# name | setting=value | expected: ok, or the setting the message must name
set(cases
    "nothing set||ok"
    "https base|QUILLANE_MAKER_TOOL_DOWNLOAD_BASE=https://dl.example:8443|ok"
    "https base in capitals|QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE=HTTPS://dl.example|ok"
    "http base|QUILLANE_MAKER_TOOL_DOWNLOAD_BASE=http://dl.example|QUILLANE_MAKER_TOOL_DOWNLOAD_BASE"
    "http loopback base|QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE=http://127.0.0.1:8080|QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE"
    "host missing|QUILLANE_MAKER_TOOL_DOWNLOAD_BASE=https:///x|QUILLANE_MAKER_TOOL_DOWNLOAD_BASE"
    "pins|QUILLANE_INSTALLER_SIGNER_SHA256=${pin}, ${colons}|ok"
    "SHA-1 among the pins|QUILLANE_INSTALLER_SIGNER_SHA256=${pin},${sha1}|QUILLANE_INSTALLER_SIGNER_SHA256"
    "pin with a letter off|QUILLANE_INSTALLER_SIGNER_SHA256=x${pin}|QUILLANE_INSTALLER_SIGNER_SHA256"
    "installer hash|QUILLANE_MAKER_TOOL_INSTALLER_SHA256=${colons}|ok"
    "installer hash a byte short|QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256=${sha1}|QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256"
    "two installer hashes|QUILLANE_MAKER_TOOL_INSTALLER_SHA256=${pin} ${pin}|QUILLANE_MAKER_TOOL_INSTALLER_SHA256"
)

set(failures 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 assignment)
    list(GET fields 2 expected)
    set(arguments)
    if(NOT assignment STREQUAL "")
        list(APPEND arguments "-D${assignment}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} ${arguments} -P ${CHECK}
                    RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
    if(expected STREQUAL "ok")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: refused, but is good:\n${message}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(result EQUAL 0 OR NOT message MATCHES "${expected}")
        message(SEND_ERROR "${name}: not refused with a message naming ${expected} (exit ${result}):\n${message}")
        math(EXPR failures "${failures} + 1")
    else()
        message(STATUS "${name}: refused as it should be")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) of the offer settings check went wrong")
endif()
