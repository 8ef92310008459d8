// Writes morvane-layout(1), made from the tool's option rows, to the file
// named by its argument.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "LayoutOptions.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-layout-man-page FILE\n";
        return 2;
    }
    const std::string page = morvane::LayoutManPage(MORVANE_VERSION);
    errno = 0;
    std::ofstream file(argv[1], std::ios::binary);
    file << page;
    file.close();
    if (!file) {
        std::cerr << "make-layout-man-page: cannot write '" << argv[1]
                  << "': " << (errno != 0 ? std::strerror(errno) : "the stream failed") << '\n';
        return 1;
    }
    return 0;
}
