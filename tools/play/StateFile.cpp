/*
 * Saves and restores the plug-in's state, a program number and an opaque chunk, in a small binary
 * file tied to one plug-in id. Read checks the header field by field and returns a Damaged reading
 * with a reason at the first mismatch. SetAside moves such a file out of the way. Write builds the
 * whole image in memory, then replaces the file through a temporary file, fsync and rename, so the
 * path names either the old file or the complete new one.
 */
#include "StateFile.h"

#include "Failure.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace play {
namespace {

// Layout, little-endian: "TWPS", format version, plug-in id, program, chunk size,
// CRC-32 of the chunk, then the chunk.
constexpr char kMagic[4] = {'T', 'W', 'P', 'S'};
// Six 4-byte fields, magic included: 6 × 4 = 24 bytes before the chunk.
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kHeaderBytes = 24;
// Far above any real chunk; a size beyond it is damage, not a state.
constexpr std::uint32_t kMostChunkBytes = 1u << 20;

// Appends v least significant byte first, so 0x01020304 is written as 04 03 02 01; GetU32 reverses
// this.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Crc(const std::vector<std::uint8_t>& bytes)
{
    // crc32(0, Z_NULL, 0) yields zlib's starting value, so the result is the standard CRC-32 of
    // the whole chunk.
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::string SystemError(const std::string& what, const std::filesystem::path& path)
{
    return "cannot " + what + " '" + path.string() + "': " + std::strerror(errno);
}

// Writes all of `bytes` to `fd`.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried. A zero-length or failed write returns false
        // and leaves errno for SystemError.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::filesystem::path StateFile::DefaultPath()
{
    std::filesystem::path base;
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise $HOME/.config is used. With
    // neither, the result is an empty path.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') base = config;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else return {};
    return base / "tarnwell" / "tarnwell-play.state";
}

StateFile::Reading StateFile::Read() const
{
    Reading reading;
    std::ifstream in(path_, std::ios::binary);
    // A missing or unreadable file gives the Reading as default-constructed, with found at its
    // initial value.
    if (!in) return reading;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto damaged = [&](const std::string& problem) {
        reading.found = Found::Damaged;
        reading.problem = problem;
        return reading;
    };
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return damaged("not a saved state");
    if (GetU32(&bytes[4]) != kFormat) return damaged("a saved state of an unknown format");
    // The id field is compared as signed, the way Write stored uniqueId_.
    if (static_cast<std::int32_t>(GetU32(&bytes[8])) != uniqueId_) return damaged("the state of another plug-in");
    const std::uint32_t size = GetU32(&bytes[16]);
    // The size must match the file's length exactly; a 100-byte chunk needs a 124-byte file. Zero
    // and anything over 1 MiB are refused before any bytes are copied.
    if (size == 0 || size > kMostChunkBytes || bytes.size() != kHeaderBytes + size)
        return damaged("cut short or overlong");
    reading.state.program = static_cast<std::int32_t>(GetU32(&bytes[12]));
    reading.state.chunk.assign(bytes.begin() + kHeaderBytes, bytes.end());
    if (Crc(reading.state.chunk) != GetU32(&bytes[20])) return damaged("its check sum does not match");
    reading.found = Found::State;
    return reading;
}

std::filesystem::path StateFile::SetAside() const
{
    std::filesystem::path aside = path_;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    // If the rename fails, the file is removed so the next start does not meet it again. The
    // returned path is the intended name even then.
    if (ec) std::filesystem::remove(path_, ec);
    return aside;
}

void StateFile::Write(const SavedState& state) const
{
    std::vector<std::uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
    PutU32(bytes, kFormat);
    PutU32(bytes, static_cast<std::uint32_t>(uniqueId_));
    PutU32(bytes, static_cast<std::uint32_t>(state.program));
    PutU32(bytes, static_cast<std::uint32_t>(state.chunk.size()));
    PutU32(bytes, Crc(state.chunk));
    bytes.insert(bytes.end(), state.chunk.begin(), state.chunk.end());

    const std::filesystem::path folder = path_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw render::Failure("cannot create the settings folder '" + folder.string() + "': " + ec.message());

    std::filesystem::path temporary = path_;
    // The process id in the temporary name keeps two running copies from writing the same
    // temporary file.
    temporary += ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw render::Failure(SystemError("write", temporary));
    // fsync comes before the rename, so the data reaches the disk before the name points at it.
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const std::string problem = written ? "" : SystemError("write", temporary);
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        // The first error is reported; a failing close on its own is reported with the errno it
        // left.
        throw render::Failure(problem.empty() ? SystemError("write", temporary) : problem);
    }
    if (rename(temporary.c_str(), path_.c_str()) != 0) {
        const std::string why = SystemError("replace", path_);
        unlink(temporary.c_str());
        throw render::Failure(why);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace play
