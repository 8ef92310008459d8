#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// Which file a name leads to, whatever the name: two names of one file (a
// link, a path through "..", a hard link) have one identity, and no two
// files that exist at once share one.
struct FileIdentity {
    std::uint64_t device = 0;  // st_dev; on Windows the volume's serial number
    std::uint64_t file = 0;    // st_ino; on Windows the file ID

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (UTF-8, also on Windows), links
// followed; empty when there is none there or it cannot be asked. One
// stat (on Windows, an open without access and a query).
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace morvane
