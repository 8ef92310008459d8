#include "FileIdentity.h"

#include <windows.h>

#include "WideText.h"

namespace morvane {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    std::wstring wide;
    if (!WideFromUtf8(path, wide)) {
        return std::nullopt;
    }
    // No access asked, every sharing allowed: a file that another program
    // holds open is still found. Folders open only with backup semantics.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

}  // namespace morvane
