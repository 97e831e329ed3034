#include "core/HostsPaths.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HostsPaths::fixRunDirectory();
    return 0;
}
