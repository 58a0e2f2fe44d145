/*
 * Writes output under a temporary name and publishes it only on Commit. A file target gets a
 * ".partial" sibling that Commit renames over it. Stdout gets a randomly named file in the
 * temporary folder, which Commit copies to stdout and then deletes. Each temporary path is
 * registered with RemoveOnInterrupt on construction, and the destructors delete it unless it was
 * committed, so a failed or interrupted render leaves no partial file behind.
 */
#include "StagedFile.h"

#include "AudioFiles.h"
#include "Failure.h"
#include "FileNames.h"
#include "System.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace render {
namespace {

std::filesystem::path StdoutStage()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    // Falls back to the current folder when the system names no temporary folder.
    if (ec) dir = ".";
    std::random_device random;
    char name[64];
    // Two 32-bit random values make a name with 16 hex digits.
    std::snprintf(name, sizeof name, "tarnwell-render-%08x%08x.partial", random(), random());
    return dir / name;
}

void CheckTarget(const std::filesystem::path& target, bool force)
{
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    // When status fails, the result does not count as existing, so the target is treated as new.
    if (!std::filesystem::exists(status)) return;
    if (std::filesystem::is_directory(status)) throw Failure(Quoted(target) + " is a folder; name a file to write");
    // A file its owner made read-only is not replaced unasked.
    if ((status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none && !force)
        throw Failure(Quoted(target) + " is read-only; pass --force to replace it");
}

void CopyToStdout(const std::filesystem::path& file)
{
    std::FILE* in = std::fopen(file.string().c_str(), "rb");
    if (!in) throw Failure("cannot read back " + Quoted(file));
    SetBinaryMode(stdout);
    char buffer[1 << 16];
    std::size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, stdout) == n;
    // The errno from the loop is saved before fclose can change it; when only the flush fails, the
    // current errno is reported instead.
    const int error = errno;
    std::fclose(in);
    if (!ok || std::fflush(stdout) != 0)
        throw Failure("cannot write to stdout: " + std::generic_category().message(ok ? errno : error));
}

} // namespace

StagedFile::StagedFile(const std::filesystem::path& target, bool force) : target_(target)
{
    if (IsStdio(target)) {
        temp_ = StdoutStage();
    } else {
        CheckTarget(target, force);
        temp_ = target;
        // The temporary file sits beside the target, so Commit's rename stays within one folder.
        temp_ += ".partial";
    }
    // Registered so that a signal arriving before the destructor still removes the file.
    cleanup_ = std::make_unique<RemoveOnInterrupt>(temp_);
}

StagedFile::~StagedFile()
{
    if (!committed_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void StagedFile::Commit()
{
    if (IsStdio(target_)) {
        // The copy happens only here; removing the temporary file afterwards ignores any error.
        CopyToStdout(temp_);
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        committed_ = true;
        return;
    }
    std::error_code ec;
    // The rename replaces an existing target, which CheckTarget has already allowed. On failure
    // committed_ stays false, and the destructor deletes the temporary file.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw Failure("cannot write " + Quoted(target_) + ": " + ec.message());
    committed_ = true;
}

// cleanup_ is built from path_ after the move, which works because path_ is declared first.
ScratchFile::ScratchFile(std::filesystem::path path) : path_(std::move(path)), cleanup_(path_) {}

ScratchFile::~ScratchFile()
{
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

} // namespace render
