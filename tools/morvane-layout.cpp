#include <iostream>

#include "LayoutTool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return RunLayoutTool(argc, argv, std::cout, std::cerr);
}
