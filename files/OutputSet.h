#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"

namespace morvane {

// Files that take their targets' names together, as the sheets of one run
// must: while a set is open, the Commit of each OutputFile that replaces
// its target writes, flushes and syncs it and hands it to the set, and the
// set's Commit puts them all in place. Until then every target keeps its
// old file, whatever fails or ends the process, so a set is never part new
// and part old.
//
// A held file waits unnamed (where OutputFile's are) while
// OutputFile::DescriptorRoom() leaves it a descriptor, counted when the set
// opens; each further one waits closed under its temporary name, which a
// signal that ends the run removes too, but a SIGKILL or a crash leaves.
// Commit first names and closes every file, then renames them back to back
// with every signal held off (on POSIX with their folders locked by flock
// against another set's renames), so that a signal waits for the last
// rename. Only a SIGKILL, a crash of the process or the system, or a
// rename that fails part-way can then leave the first files new and the
// rest old. A target written straight (a device) takes its bytes at once.
// One set at a time in a process.
class OutputSet {
public:
    OutputSet();
    // Discards every file not put in place.
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Puts every held file in place; false, with the reason in Error(),
    // when one could not be: the targets before it have then their new
    // files, it and those after it their old ones. Closes the set.
    bool Commit();
    // Empty until something fails, then "cannot write 'PATH': REASON".
    const std::string& Error() const { return error_; }

private:
    friend class OutputFile;
    static inline OutputSet* open_ = nullptr;

    // Takes `file`'s synced file; false with the reason in file's Error().
    bool Hold(OutputFile& file);

    std::vector<std::unique_ptr<OutputFile>> held_;
    std::size_t room_ = 0;   // unnamed files it may still hold open
    std::string error_;
};

}  // namespace morvane
