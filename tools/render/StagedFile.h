#pragma once
// An output file written under a temporary name beside its target and moved into
// place only when finished, so a render that fails or is interrupted leaves no
// truncated file under the requested name and the old file, if any, intact.
#include <filesystem>
#include <string>

namespace render {

class StagedFile {
public:
    explicit StagedFile(const std::filesystem::path& target);
    // Removes the temporary file unless committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::filesystem::path& Temp() const { return temp_; }
    const std::filesystem::path& Target() const { return target_; }
    // Moves the finished temporary file over the target.
    void Commit();

private:
    std::filesystem::path target_, temp_;
    bool committed_ = false;
};

} // namespace render
