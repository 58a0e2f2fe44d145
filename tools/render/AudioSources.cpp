// Where a render's audio comes from.
#include "SndfileSupport.h"
#include "AudioFiles.h"

#include "Failure.h"
#include "FileNames.h"
#include "System.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>


namespace render {

namespace {

// "Permission denied" as "permission denied", for "cannot read 'x': ...".
std::string Lowered(std::string text)
{
    // Lowers the first letter only when the second is lowercase, so "Permission denied." becomes
    // "permission denied" while "I/O error" keeps its capital; trailing dots and spaces are then
    // stripped so the text can sit mid-sentence.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

// Turns an errno value into lowered text through the generic category's message.
std::string SystemErrorText(int error) { return Lowered(std::generic_category().message(error)); }

// The checks every input file gets before a decoder sees it, so the message
// names the real problem.
void CheckInputFile(const std::filesystem::path& path)
{
    // The error_code form never throws; a status that cannot be read counts as not existing, so it
    // is reported as "not found".
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw Failure("input file " + Quoted(path) + " not found");
    if (std::filesystem::is_directory(status)) throw Failure(Quoted(path) + " is a folder, not a sound file");
    // errno is cleared first so a stale value is not reported; if opening fails and errno is still
    // 0, EIO's text is used instead.
    errno = 0;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw Failure("cannot read " + Quoted(path) + ": " + SystemErrorText(errno ? errno : EIO));
}

// Assembles the eight bytes least significant first, whatever the host byte order, then
// reinterprets the bits; for example, 00 00 00 00 00 00 F0 3F gives 1.0.
double GetLEDouble(const unsigned char* in)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

// ---------------------------------------------------------------- raw float64

constexpr std::size_t kRawFrameBytes = 16;

// Reads headerless 16-byte frames (left double, then right double) from a file or from stdin;
// stdin is borrowed, never closed, and its length stays unknown.
class RawSource final : public AudioSource {
public:
    explicit RawSource(const std::filesystem::path& path) : label_(FileLabel(path, false))
    {
        if (IsStdio(path)) {
            SetBinaryMode(stdin);
            file_ = stdin;
            return;
        }
        CheckInputFile(path);
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path, ec);
        if (ec) throw Failure("cannot read " + label_ + ": " + Lowered(ec.message()));
        // A size that is not a multiple of 16 is rejected before any reading; for example, 100
        // bytes leaves 4 over.
        if (bytes % kRawFrameBytes != 0) throw NotRaw(bytes);
        frames_ = static_cast<std::int64_t>(bytes / kRawFrameBytes);
        file_ = std::fopen(path.string().c_str(), "rb");
        if (!file_) throw Failure("cannot read " + label_ + ": " + SystemErrorText(errno));
        // Only a file this object opened is closed by the destructor.
        owned_ = true;
    }
    ~RawSource() override
    {
        if (owned_) std::fclose(file_);
    }
    int Channels() const override { return 2; }
    int SampleRate() const override { return 0; }
    std::int64_t Frames() const override { return frames_; }
    std::string Description() const override { return "raw float64 stereo"; }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // The buffer holds maxFrames whole frames; bytes of a partial frame left from the last
        // call go first, then fread fills the rest.
        bytes_.resize(maxFrames * kRawFrameBytes);
        // Whole frames only; a pipe may hand over part of one at a time.
        std::size_t got = carried_;
        std::memcpy(bytes_.data(), carry_, carried_);
        got += std::fread(bytes_.data() + got, 1, bytes_.size() - got, file_);
        if (std::ferror(file_)) throw Failure("cannot read " + label_);
        // Only whole frames are delivered and the rest is kept: maxFrames 4, 5 bytes carried and
        // 40 read give 45 bytes, 2 frames, 13 carried.
        const std::size_t frames = got / kRawFrameBytes;
        carried_ = got - frames * kRawFrameBytes;
        std::memcpy(carry_, bytes_.data() + frames * kRawFrameBytes, carried_);
        // fread comes up short only at end of file or on error, so a call that builds no whole
        // frame yet holds leftover bytes means the stream ended inside a frame; the count reported
        // is every byte seen.
        if (frames == 0 && carried_ > 0) throw NotRaw(total_ + carried_);
        // total_ counts the bytes of delivered frames, for the NotRaw message.
        total_ += frames * kRawFrameBytes;
        for (std::size_t i = 0; i < frames; ++i) {
            // Frame i's first 8 bytes go to channel 0 and the next 8 to channel 1.
            channels[0][i] = GetLEDouble(&bytes_[i * kRawFrameBytes]);
            channels[1][i] = GetLEDouble(&bytes_[i * kRawFrameBytes + 8]);
        }
        return frames;
    }

private:
    // Builds the Failure for the caller to throw, naming the byte count.
    Failure NotRaw(std::uintmax_t bytes) const
    {
        return Failure(label_ + " is not raw float64 stereo: " + std::to_string(bytes) +
                       " bytes is not a whole number of 16-byte frames");
    }

    std::string label_;
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    // Stays -1 for stdin, where the length is not known.
    std::int64_t frames_ = -1;
    std::vector<unsigned char> bytes_;
    // Holds at most 15 bytes of an unfinished frame between calls.
    unsigned char carry_[kRawFrameBytes] = {};
    std::size_t carried_ = 0;
    std::uintmax_t total_ = 0;
};

// ---------------------------------------------------------------- libsndfile

#if TARNWELL_HAVE_SNDFILE
std::string Seconds(std::int64_t frames, int rate)
{
    char text[32];
    // A rate of 0 prints "0.000 s" instead of dividing; for example, 44100 frames at 44100 Hz
    // gives "1.000 s".
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
    return text;
}

struct SndfileCloser {
    // unique_ptr calls this only for a non-null handle, so a failed open closes nothing.
    void operator()(SNDFILE* f) const noexcept { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile's "System error : Permission denied." as "permission denied".
std::string SndfileErrorText(SNDFILE* file)
{
    std::string text = sf_strerror(file);
    const std::string system = "System error : ";
    // Strips the "System error : " prefix, then "Error : ", before lowering.
    if (text.rfind(system, 0) == 0) text.erase(0, system.size());
    const std::string error = "Error : ";
    if (text.rfind(error, 0) == 0) text.erase(0, error.size());
    return Lowered(text);
}

// Standard input, read whole, as a file libsndfile can seek in: formats such
// as FLAC cannot be decoded from a pipe as it comes.
struct MemoryFile {
    // The whole input; position always stays within [0, bytes.size()] because Seek and Read clamp
    // it.
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;

    static MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        MemoryFile& f = Of(user);
        // SEEK_END measures from the length; a target past either end is clamped, so with 1000
        // bytes SEEK_END+10 lands at 1000.
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : Length(user);
        f.position = std::clamp<sf_count_t>(base + offset, 0, Length(user));
        return f.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user)
    {
        MemoryFile& f = Of(user);
        // A read never passes the end: at 990 of 1000, a request for 64 bytes returns 10.
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, Length(user) - f.position);
        std::memcpy(out, f.bytes.data() + f.position, static_cast<std::size_t>(n));
        f.position += n;
        return n;
    }
    // The stream is only opened for reading; a write accepts nothing.
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return Of(user).position; }
};

// Maps the stored subtype to the output format that holds it: 8-bit maps to Pcm16 and 64-bit float
// to Float32. Compressed or other subtypes give nullopt.
std::optional<SampleFormat> StoredFormatOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: return SampleFormat::Pcm16;
    case SF_FORMAT_PCM_24: return SampleFormat::Pcm24;
    case SF_FORMAT_PCM_32: return SampleFormat::Pcm32;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return SampleFormat::Float32;
    default: return std::nullopt;
    }
}

// 0 for subtypes without a fixed width, which turns off the byte-size check in PromisedFrames.
int BytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

std::string DescribeFormat(int format)
{
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    // The major type's file extension names the container; when libsndfile gives none, "sound
    // file" is used.
    std::string text = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 && major.extension
                           ? major.extension
                           : "sound file";
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text == "AIFF" || text == "AIF") text = "AIFF";
    const auto stored = StoredFormatOf(format);
    // 64-bit float and 8-bit get their own names because StoredFormatOf folds them into wider
    // formats.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) return text + " 64-bit float";
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_S8 || (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8)
        return text + " 8-bit";
    return stored ? text + " " + SampleFormatName(*stored) : text;
}

// A data length this large marks a stream written before its length was known
// (a WAV from a pipe): it promises nothing.
constexpr std::int64_t kUnknownLengthBytes = 0x7FFF0000;

// The frames the header promised: libsndfile keeps the file's own chunk sizes
// in its log when they disagree with the bytes that are there. -1 when the
// header gives no length.
std::int64_t PromisedFrames(SNDFILE* file, const SF_INFO& info)
{
    std::int64_t promised = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    // The log is copied into 64 KiB, and its last byte is forced to NUL so the scan below always
    // ends.
    std::vector<char> log(1 << 16);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.back() = '\0';
    const int frameBytes = BytesPerSample(info.format) * info.channels;
    const char* line = log.data();
    while (*line) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        line = end ? end + 1 : line + text.size();
        long long value = 0;
        // A WAV "data :" or AIFF "SSND :" line with "(should be" carries the header's byte size
        // after the 6-character prefix; for example, 441000 bytes of 16-bit stereo (4 bytes a
        // frame) promise 110250 frames.
        if ((text.rfind("data :", 0) == 0 || text.rfind("SSND :", 0) == 0) &&
            text.find("(should be") != std::string::npos && std::sscanf(text.c_str() + 6, "%lld", &value) == 1) {
            if (value >= kUnknownLengthBytes) return -1;
            // The largest count any source gives wins.
            if (frameBytes > 0) promised = std::max<std::int64_t>(promised, value / frameBytes);
        }
        const char* comm = "*** Frame count read from 'COMM' chunk (";
        if (text.rfind(comm, 0) == 0 && std::sscanf(text.c_str() + std::strlen(comm), "%lld", &value) == 1)
            promised = std::max<std::int64_t>(promised, value);
    }
    return promised;
}

class SoundFileSource final : public AudioSource {
public:
    explicit SoundFileSource(const std::filesystem::path& path) : label_(FileLabel(path, false))
    {
        if (IsStdio(path)) {
            SetBinaryMode(stdin);
            // Stdin is read to its end in 64 KiB pieces before libsndfile sees any of it.
            char buffer[1 << 16];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
                memory_.bytes.insert(memory_.bytes.end(), buffer, buffer + n);
            if (std::ferror(stdin)) throw Failure("cannot read stdin");
            if (memory_.bytes.empty()) throw Failure("stdin is empty: no sound to render");
            SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                             &MemoryFile::Tell};
            // memory_ is the user pointer for every callback, so it must outlive file_.
            file_.reset(sf_open_virtual(&io, SFM_READ, &info_, &memory_));
        } else {
            CheckInputFile(path);
            file_.reset(sf_open(path.string().c_str(), SFM_READ, &info_));
        }
        // With a null handle libsndfile reports why the last open failed.
        if (!file_) throw Failure("cannot read " + label_ + ": " + SndfileErrorText(nullptr));
        if (info_.channels < 1 || info_.channels > 2)
            throw Failure(label_ + " has " + std::to_string(info_.channels) +
                          " channels; only mono and stereo files can be rendered");
        if (info_.samplerate <= 0) throw Failure(label_ + " has no valid sample rate");
        // Computed once while the file is fresh; Shortfall compares it with the frames actually
        // read.
        promised_ = PromisedFrames(file_.get(), info_);
    }
    int Channels() const override { return info_.channels; }
    int SampleRate() const override { return info_.samplerate; }
    // This is libsndfile's count of what is there, not the header's promise.
    std::int64_t Frames() const override { return info_.frames == SF_COUNT_MAX ? -1 : info_.frames; }
    std::optional<SampleFormat> StoredFormat() const override { return StoredFormatOf(info_.format); }
    std::string Description() const override { return DescribeFormat(info_.format); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // After a mid-file error, later calls return 0 without touching libsndfile again.
        if (!stopReason_.empty()) return 0;
        const auto ch = static_cast<std::size_t>(info_.channels);
        interleaved_.resize(maxFrames * ch);
        const sf_count_t got = sf_readf_double(file_.get(), interleaved_.data(), static_cast<sf_count_t>(maxFrames));
        // Both a negative count and a set error flag count as failure. Reaching the end of the
        // file is not an error, so a clean end returns 0 here.
        if (got < 0 || sf_error(file_.get()) != SF_ERR_NO_ERROR) {
            // Damage after some good audio ends the input there, with a warning;
            // a file that yields nothing at all cannot be rendered.
            if (read_ == 0 && got <= 0) throw Failure("cannot read " + label_ + ": " + SndfileErrorText(file_.get()));
            stopReason_ = SndfileErrorText(file_.get());
        }
        // A negative count delivers nothing.
        const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < ch; ++c) channels[c][i] = interleaved_[i * ch + c];
        read_ += static_cast<std::int64_t>(frames);
        return frames;
    }
    std::string Shortfall() const override
    {
        // A promise of -1 never exceeds read_, so unknown lengths only complain after an error.
        // For example, a promise of 88200 frames with 44100 read at 44100 Hz reports 2.000 s
        // promised and 1.000 s held.
        if (promised_ <= read_ && stopReason_.empty()) return {};
        std::string text = label_ + " ends early: ";
        if (promised_ > read_)
            text += "its header promises " + std::to_string(promised_) + " frames (" +
                    Seconds(promised_, info_.samplerate) + "), it holds " + std::to_string(read_) + " (" +
                    Seconds(read_, info_.samplerate) + ")";
        else
            text +=
                "reading stopped after " + std::to_string(read_) + " frames (" + Seconds(read_, info_.samplerate) + ")";
        if (!stopReason_.empty()) text += " at an error (" + stopReason_ + ")";
        return text + "; the file is probably cut short or damaged";
    }

private:
    std::string label_;
    MemoryFile memory_; // declared before the file that reads it
    SF_INFO info_{};
    SndfilePtr file_;
    std::vector<double> interleaved_;
    std::int64_t promised_ = -1;
    // Frames delivered so far across every Read.
    std::int64_t read_ = 0;
    // Set once a read error follows good audio; it ends the input.
    std::string stopReason_;
};
#endif

// ---------------------------------------------------------------- memory

class MemorySource final : public AudioSource {
public:
    MemorySource(std::vector<double> mono, int sampleRate) : samples_(std::move(mono)), rate_(sampleRate) {}
    int Channels() const override { return 1; }
    int SampleRate() const override { return rate_; }
    std::int64_t Frames() const override { return static_cast<std::int64_t>(samples_.size()); }
    std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) override
    {
        // pos_ never passes the size, so the subtraction cannot wrap, and 0 marks the end.
        const std::size_t n = std::min(maxFrames, samples_.size() - pos_);
        // Only channel 0 is written, matching Channels() of 1.
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(pos_), n, channels[0].begin());
        pos_ += n;
        return n;
    }

private:
    std::vector<double> samples_;
    int rate_;
    std::size_t pos_ = 0;
};

} // namespace

std::unique_ptr<AudioSource> OpenRawSource(const std::filesystem::path& path)
{
    return std::make_unique<RawSource>(path);
}

std::unique_ptr<AudioSource> MakeMemorySource(std::vector<double> mono, int sampleRate)
{
    return std::make_unique<MemorySource>(std::move(mono), sampleRate);
}

#if TARNWELL_HAVE_SNDFILE
std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path)
{
    return std::make_unique<SoundFileSource>(path);
}

std::string SoundFileLibraryVersion() { return sf_version_string(); }
#else
std::string SoundFileLibraryVersion() { return {}; }

std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path)
{
    // Builds without libsndfile fail here at once and point the user to the raw input option.
    throw UsageError("this build reads no sound files (" + FileLabel(path, false) + "): use --raw-in FILE");
}
#endif

} // namespace render
