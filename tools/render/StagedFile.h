#pragma once
// An output file written under a temporary name and moved into place only when
// finished, so a render that fails or is interrupted leaves no truncated file
// under the requested name and the old file, if any, intact.
#include "Interrupt.h"

#include <filesystem>
#include <memory>

namespace render {

class StagedFile {
public:
    // The temporary file sits beside the target; for "-" (stdout) it sits in
    // the temporary folder and is copied to stdout by Commit. An existing
    // read-only target is refused unless `force`.
    explicit StagedFile(const std::filesystem::path& target, bool force = false);
    // Removes the temporary file unless committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::filesystem::path& Temp() const { return temp_; }
    const std::filesystem::path& Target() const { return target_; }
    // Moves the finished temporary file over the target, or copies it to stdout.
    void Commit();

private:
    std::filesystem::path target_, temp_;
    std::unique_ptr<RemoveOnInterrupt> cleanup_;
    bool committed_ = false;
};

// A temporary file of the tool's own: removed at the end of this object, and by
// the interrupt handlers before that.
class ScratchFile {
public:
    explicit ScratchFile(std::filesystem::path path);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    RemoveOnInterrupt cleanup_;
};

} // namespace render
