# Signing and the Windows Installer package. The signing key is a setting of the machine that builds a
# release, never part of the repository: scripts/sign reads it from the environment the build runs in,
# and these cache variables, when set, take the place of the environment variables of the same names.
# Without a key everything is built unsigned.
set(QUILLANE_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate with its chain")
set(QUILLANE_SIGN_KEY "" CACHE FILEPATH "Private key of the code-signing certificate")
set(QUILLANE_SIGN_PASSFILE "" CACHE FILEPATH "File holding the key's password")
set(QUILLANE_SIGN_TIMESTAMP "" CACHE STRING "RFC 3161 time-stamp server URL")

# The shipped files are signed under the settings given to the build.
set(quillane_release_signing ${CMAKE_COMMAND} -E env)
foreach(setting QUILLANE_SIGN_CERT QUILLANE_SIGN_KEY QUILLANE_SIGN_PASSFILE QUILLANE_SIGN_TIMESTAMP)
    if(NOT "${${setting}}" STREQUAL "")
        list(APPEND quillane_release_signing ${setting}=${${setting}})
    endif()
endforeach()

# Other files are signed under exactly these settings, whatever the build's own.
function(quillane_signing_environment out cert key passfile timestamp)
    set(${out} ${CMAKE_COMMAND} -E env QUILLANE_SIGN_CERT=${cert} QUILLANE_SIGN_KEY=${key}
        QUILLANE_SIGN_PASSFILE=${passfile} QUILLANE_SIGN_TIMESTAMP=${timestamp} PARENT_SCOPE)
endfunction()

# Builds OUTPUT, the package of EXE (a file) at VERSION, signed under the environment SIGNING (a list
# made by quillane_signing_environment). DEPENDS names what makes EXE.
function(quillane_msi)
    cmake_parse_arguments(M "" "OUTPUT;EXE;VERSION" "SIGNING;DEPENDS" ${ARGN})
    add_custom_command(
        OUTPUT ${M_OUTPUT}
        COMMAND ${M_SIGNING} ${CMAKE_SOURCE_DIR}/scripts/make-msi ${M_EXE} ${M_VERSION} ${M_OUTPUT}
        DEPENDS ${M_DEPENDS} ${M_EXE} ${CMAKE_SOURCE_DIR}/scripts/make-msi ${CMAKE_SOURCE_DIR}/scripts/sign
                ${CMAKE_SOURCE_DIR}/resources/Quillane.wxs ${CMAKE_SOURCE_DIR}/resources/Quillane.ico
        COMMENT "Packaging ${M_OUTPUT}"
        VERBATIM)
endfunction()
