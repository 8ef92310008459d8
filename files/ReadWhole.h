#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>

namespace morvane {

// Readers that take all of their input or fail: never a part of it taken
// for the whole. Running out of memory raises std::bad_alloc, whatever
// layer of the read ran out. Names are UTF-8, on Windows too.

// The bytes of the file `path` in `bytes`. False, with the system's reason
// in `problem` ("No such file or directory", "Is a directory"), when it
// cannot be opened or read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem);

// What remains of `in` in `bytes`, up to its end. False, with the reason in
// `problem`, when a read fails part-way; `in`'s exception mask is kept.
bool ReadWholeStream(std::istream& in, std::string& bytes, std::string& problem);

// std::fopen for a name in UTF-8 (on Windows through the wide call). Null,
// with errno set, when it cannot be opened.
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace morvane
