/*
 * Gathers finished files through Hold and leaves putting them in place to one PutAllInPlace call
 * in Commit.
 */
#include "OutputSet.h"

namespace morvane {

OutputSet::OutputSet() : room_(OutputFile::DescriptorRoom()) {
    open_ = this;
}

OutputSet::~OutputSet() {
    if (open_ == this) {
        open_ = nullptr;
    }
}

bool OutputSet::Hold(OutputFile& file) {
    // Grown first, so that push_back cannot throw once the file has been moved out of its owner.
    held_.reserve(held_.size() + 1);
    std::unique_ptr<OutputFile> kept(new OutputFile());
    file.MoveInto(*kept);
    if (kept->unnamed_ && room_ > 0) {
        --room_;
    } else if (!kept->SetAside()) {
        file.error_ = kept->Error();
        return false;
    }
    held_.push_back(std::move(kept));
    file.committed_ = true;
    return true;
}

bool OutputSet::Commit() {
    open_ = nullptr;
    return OutputFile::PutAllInPlace(held_, error_);
}

}  // namespace morvane
