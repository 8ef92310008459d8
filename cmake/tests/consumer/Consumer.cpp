// Generation 1 made through Morvane::packing and coloured through
// Morvane::palette, compared row for row with the layout tool's stored CSV.
// Every public header is included, so a header the install lacks fails here.
#include <morvane/GenerationSequence.h>
#include <morvane/PackNode.h>
#include <morvane/PackRect.h>
#include <morvane/Packing.h>
#include <morvane/Palette.h>
#include <morvane/RandomSource.h>
#include <morvane/SizeSearch.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: consumer EXPECTED.csv\n";
        return 2;
    }
    std::ifstream expected(argv[1]);
    std::string line;
    // A file that could not be opened fails at getline, so one test covers both cases. Exit code 2
    // means the test could not be made, 1 that it failed.
    if (!std::getline(expected, line) || line != "generation,index,width,height,x,y,colour") {
        std::cerr << "consumer: " << argv[1] << " is missing or has no CSV header\n";
        return 2;
    }

    morvane::GenerationSequence sequence;
    if (!sequence.Start(1)) {
        std::cerr << "consumer: out of memory\n";
        return 1;
    }
    const morvane::PackRectList& rects = sequence.Rects();
    std::size_t index = 0;
    int mismatches = 0;
    while (std::getline(expected, line)) {
        // Searching back from position 0 tests only the line's start. The comma is needed: without
        // it the rows of generation 12 would be taken for generation 1.
        if (line.rfind("1,", 0) != 0)
            continue;
        // Rows past the end of the list are not compared but still counted, so the check after the
        // loop finds them.
        if (index < rects.size()) {
            const morvane::PackRect& r = rects[index];
            std::ostringstream row;
            row << "1," << index << ',' << r.width << ',' << r.height << ',' << r.x << ',' << r.y
                << ',' << morvane::PaletteIndex(sequence.ColourOffset(), static_cast<std::uint32_t>(index));
            // The counter goes up only for a row that differs; all are counted and the first five
            // printed.
            if (row.str() != line && ++mismatches <= 5)
                std::cerr << "consumer: expected " << line << ", made " << row.str() << '\n';
        }
        ++index;
    }
    // Without this a file cut short would pass, as each of its few rows could match.
    if (index != rects.size() || rects.size() != static_cast<std::size_t>(morvane::kRectsPerGeneration)) {
        std::cerr << "consumer: " << index << " stored rows of generation 1, " << rects.size()
                  << " rectangles made, " << morvane::kRectsPerGeneration << " expected\n";
        return 1;
    }
    if (mismatches != 0) {
        std::cerr << "consumer: " << mismatches << " of " << index << " rows differ\n";
        return 1;
    }
    // The automatic sizes: squares of at most 300 with padding, the last
    // one the smallest for its own rectangles.
    morvane::SheetShape shape;
    shape.padding = 1;
    morvane::SideSearch last;
    const std::vector<morvane::PackedSheet> sheets = morvane::PackSheetsSquare(
        sequence.Unpacked(), shape, morvane::SizeLimits{300, 400}, 0, {}, &last);
    // Summed over the sheets, so a rectangle left off all of them shows as a shortfall against the
    // generation's count.
    std::size_t placed = 0;
    for (const morvane::PackedSheet& sheet : sheets) {
        placed += sheet.Figures().placed;
    }
    // The size test comes first, as front and back need a sheet to exist. Searching again from the
    // last sheet's own sizes must give the side that was reported.
    if (sheets.size() < 2 || sheets.front().shape.width != 300 || placed != rects.size() ||
        last.side == 0 || sheets.back().shape.width != last.side ||
        morvane::SmallestSquare(sheets.back().sizes, shape).side != last.side) {
        std::cerr << "consumer: " << sheets.size() << " sheets of squares placed " << placed
                  << " of " << rects.size() << " rectangles, the last at side " << last.side
                  << '\n';
        return 1;
    }
    std::cout << "consumer: generation 1, " << index << " rows as stored; " << sheets.size()
              << " squares of at most 300\n";
    return 0;
}
