#include "StagedFile.h"

#include "Failure.h"
#include "FileNames.h"

#include <system_error>

namespace render {

StagedFile::StagedFile(const std::filesystem::path& target) : target_(target)
{
    temp_ = target;
    temp_ += ".partial";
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
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw Failure("cannot write " + Quoted(target_) + ": " + ec.message());
    committed_ = true;
}

} // namespace render
