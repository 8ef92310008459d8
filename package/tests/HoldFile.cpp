// Keeps a file open, sharing it for reading only, so that no other program
// can delete or replace it meanwhile: what an editor that locks the document
// it shows does. Creates the file READY once PATH is open (its output would
// show only when it ends) and lets PATH go when READY is removed, or after
// MILLISECONDS at the latest.
//
//   hold_file PATH MILLISECONDS READY

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hold_file PATH MILLISECONDS READY\n");
        return 2;
    }
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    const HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE || !CloseHandle(ready)) {
        std::fprintf(stderr, "hold_file: cannot create %s: error %lu\n", argv[3], GetLastError());
        CloseHandle(file);
        return 1;
    }
    const DWORD limit = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - start < limit)
        Sleep(50);
    CloseHandle(file);
    return 0;
}
