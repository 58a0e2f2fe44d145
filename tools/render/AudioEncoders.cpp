// Where a render's audio goes: the file formats and their sample conversion.
#include "SndfileSupport.h"
#include "AudioFiles.h"

#include "Failure.h"
#include "FileNames.h"

#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <fstream>
#include <type_traits>


namespace render {
namespace {

// Writes value least significant byte first, whatever the host order: bit_cast gives an unsigned
// integer of the same size, 8, 4 or 2 bytes, and each byte is shifted out in turn.
template <typename T>
void PutLE(unsigned char* out, T value)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;
    const U bits = std::bit_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Failure CannotWrite(const std::filesystem::path& path, const std::string& why = "")
{
    // An empty why gives just the quoted path; otherwise it follows after a colon.
    return Failure("cannot write " + Quoted(path) + (why.empty() ? "" : ": " + why));
}

// ---------------------------------------------------------------- raw float64

constexpr std::size_t kRawFrameBytes = 16;

// Stereo float64 with no header: each 16-byte frame is the left then the right sample,
// little-endian; Write reads only channels[0] and channels[1].
class RawEncoder final : public AudioEncoder {
public:
    explicit RawEncoder(const std::filesystem::path& path) : path_(path)
    {
        file_.open(path, std::ios::binary | std::ios::trunc);
        if (!file_) throw CannotWrite(path);
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        // The byte buffer is reused from call to call; 1024 frames need 16384 bytes.
        bytes_.resize(frames * kRawFrameBytes);
        for (std::size_t i = 0; i < frames; ++i) {
            PutLE(&bytes_[i * kRawFrameBytes], channels[0][i]);
            PutLE(&bytes_[i * kRawFrameBytes + 8], channels[1][i]);
        }
        file_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        // The failbit stays set, so a later Write or Finish on this encoder also throws.
        if (!file_) throw CannotWrite(path_, "disk full?");
    }
    void Finish() override
    {
        file_.close();
        if (!file_) throw CannotWrite(path_);
    }
    void AppendDuplicated(const std::filesystem::path&) override
    {
        // Raw output has two channels by construction, so reaching this is treated as an internal
        // error.
        throw Failure("internal error: raw output is always stereo");
    }
    int Channels() const override { return 2; }
    std::string Format() const override { return "raw float64"; }
    bool Clips() const override { return false; }
    std::int64_t Clipped() const override { return 0; }

private:
    std::filesystem::path path_;
    std::ofstream file_;
    std::vector<unsigned char> bytes_;
};

// ---------------------------------------------------------------- WAV float, own writer

class FloatWavEncoder final : public AudioEncoder {
public:
    // The header goes out first with zero size fields; Finish seeks back and fills them, so the
    // file is a complete WAV only after Finish.
    FloatWavEncoder(const std::filesystem::path& path, int sampleRate, int channels) : path_(path), channels_(channels)
    {
        file_.open(path, std::ios::binary | std::ios::trunc);
        if (!file_) throw CannotWrite(path);
        WriteHeader(sampleRate); // sizes are filled in by Finish
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        const auto ch = static_cast<std::size_t>(channels_);
        // Samples are interleaved frame by frame and narrowed to float, 4 bytes each: 2 channels
        // and 512 frames make 4096 bytes.
        bytes_.resize(frames * ch * 4);
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < ch; ++c) PutLE(&bytes_[(i * ch + c) * 4], static_cast<float>(channels[c][i]));
        WriteBytes(frames);
    }
    void Finish() override
    {
        std::array<unsigned char, 4> word{};
        // Each size field is 32-bit little-endian; WriteBytes keeps dataBytes_ within kMaxData, so
        // the casts do not truncate.
        const auto patch = [&](std::streamoff at, std::uint64_t value) {
            PutLE(word.data(), static_cast<std::uint32_t>(value));
            file_.seekp(at);
            file_.write(reinterpret_cast<const char*>(word.data()), 4);
        };
        // For 1000 stereo frames: dataBytes_ is 8000, the RIFF size at offset 4 is 58 - 8 + 8000 =
        // 8050, the fact count at 46 is 1000 and the data size at 54 is 8000.
        patch(4, kHeaderBytes - 8 + dataBytes_);
        patch(kFactOffset, frames_);
        patch(kHeaderBytes - 4, dataBytes_);
        file_.close();
        // The failbit is sticky, so this also reports a failed seek or patch write above.
        if (!file_) throw CannotWrite(path_);
    }
    void AppendDuplicated(const std::filesystem::path& monoFile) override
    {
        std::ifstream in(monoFile, std::ios::binary);
        // Skips exactly kHeaderBytes, so monoFile must carry this writer's 58-byte float header;
        // each 4-byte sample is then copied unchanged into every channel.
        in.seekg(static_cast<std::streamoff>(kHeaderBytes));
        const auto ch = static_cast<std::size_t>(channels_);
        std::vector<unsigned char> mono(4096 * 4);
        while (in) {
            in.read(reinterpret_cast<char*>(mono.data()), static_cast<std::streamsize>(mono.size()));
            // The last read may be short; gcount gives the bytes actually read, and the division
            // drops a trailing partial sample.
            const std::size_t frames = static_cast<std::size_t>(in.gcount()) / 4;
            bytes_.resize(frames * ch * 4);
            for (std::size_t i = 0; i < frames; ++i)
                for (std::size_t c = 0; c < ch; ++c) std::memcpy(&bytes_[(i * ch + c) * 4], &mono[i * 4], 4);
            WriteBytes(frames);
        }
        // End of file ends the loop normally; only a bad stream counts as a read error.
        if (in.bad()) throw Failure("cannot read back " + Quoted(monoFile));
    }
    int Channels() const override { return channels_; }
    std::string Format() const override { return "WAV 32-bit float"; }
    bool Clips() const override { return false; }
    std::int64_t Clipped() const override { return 0; }

private:
    // RIFF header, 18-byte fmt chunk (IEEE float), fact chunk, data chunk header.
    static constexpr std::size_t kHeaderBytes = 12 + 26 + 12 + 8;
    // Offset of the fact chunk's frame count: 12 bytes of RIFF header, 26 of fmt chunk, then the
    // 8-byte fact tag and size.
    static constexpr std::streamoff kFactOffset = 12 + 26 + 8;
    // The RIFF size field holds the file length minus 8, so data may grow only while the whole
    // file stays within 0xFFFFFFFF bytes.
    static constexpr std::uint64_t kMaxData = 0xFFFFFFFFull - kHeaderBytes;

    void WriteBytes(std::size_t frames)
    {
        // Checked before writing, so a refused block leaves the file and both counters as they
        // were.
        if (dataBytes_ + bytes_.size() > kMaxData) throw Failure(Quoted(path_) + " would exceed 4 GiB");
        file_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!file_) throw CannotWrite(path_, "disk full?");
        dataBytes_ += bytes_.size();
        frames_ += frames;
    }

    void WriteHeader(int sampleRate)
    {
        std::array<unsigned char, kHeaderBytes> h{};
        const auto tag = [&](std::size_t at, const char* text) { std::memcpy(&h[at], text, 4); };
        // For 48000 Hz stereo the byte rate below is 48000 * 2 * 4 = 384000 and the block align 8.
        const auto ch = static_cast<std::uint16_t>(channels_);
        const auto rate = static_cast<std::uint32_t>(sampleRate);
        tag(0, "RIFF");
        tag(8, "WAVE");
        tag(12, "fmt ");
        PutLE(&h[16], std::uint32_t{18});
        PutLE(&h[20], std::uint16_t{3}); // IEEE float
        PutLE(&h[22], ch);
        PutLE(&h[24], rate);
        PutLE(&h[28], static_cast<std::uint32_t>(rate * ch * 4u));
        PutLE(&h[32], static_cast<std::uint16_t>(ch * 4u));
        PutLE(&h[34], std::uint16_t{32});
        // Extension size 0 ends the 18-byte fmt chunk.
        PutLE(&h[36], std::uint16_t{0});
        tag(38, "fact");
        PutLE(&h[42], std::uint32_t{4});
        tag(50, "data");
        file_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
        if (!file_) throw CannotWrite(path_);
    }

    std::filesystem::path path_;
    std::ofstream file_;
    int channels_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<unsigned char> bytes_;
};

// ---------------------------------------------------------------- libsndfile

#if TARNWELL_HAVE_SNDFILE
struct SndfileCloser {
    void operator()(SNDFILE* f) const noexcept { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The container picks the major type, WAV unless FLAC or AIFF, and the sample format the subtype;
// a sample value outside the switch leaves the major type alone.
int SndfileFormat(OutputFormat format)
{
    int major = SF_FORMAT_WAV;
    if (format.container == Container::Flac) major = SF_FORMAT_FLAC;
    if (format.container == Container::Aiff) major = SF_FORMAT_AIFF;
    switch (format.sample) {
    case SampleFormat::Pcm16: return major | SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24: return major | SF_FORMAT_PCM_24;
    case SampleFormat::Pcm32: return major | SF_FORMAT_PCM_32;
    case SampleFormat::Float32: return major | SF_FORMAT_FLOAT;
    }
    return major;
}

// Integer formats are converted here, not by libsndfile: rounding, dither for
// 16-bit and a count of clipped samples, all the same in every container.
class SoundFileEncoder final : public AudioEncoder {
public:
    // Members are initialised in declaration order, so format_ is set before the body calls
    // Format() for its message; the quantizer gets the sample width, with its second argument true
    // only for 16-bit.
    SoundFileEncoder(const std::filesystem::path& path, OutputFormat format, int sampleRate, int channels)
        : path_(path), format_(format), channels_(channels),
          quantizer_(BitsOf(format.sample), format.sample == SampleFormat::Pcm16)
    {
        SF_INFO info{};
        info.samplerate = sampleRate;
        info.channels = channels;
        info.format = SndfileFormat(format);
        // Combinations libsndfile cannot write, such as a rate or channel count the container does
        // not allow, are refused before any file is created.
        if (!sf_format_check(&info))
            throw Failure("cannot write " + Quoted(path) + ": " + Format() + " does not support " +
                          std::to_string(sampleRate) + " Hz with " + std::to_string(channels) + " channels");
        file_.reset(sf_open(path.string().c_str(), SFM_WRITE, &info));
        if (!file_) throw CannotWrite(path, sf_strerror(nullptr));
        // The PEAK chunk carries a time stamp, which would make equal renders differ.
        sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) override
    {
        const auto ch = static_cast<std::size_t>(channels_);
        if (IsInteger(format_.sample)) {
            ints_.resize(frames * ch);
            for (std::size_t i = 0; i < frames; ++i) {
                // Advanced once per frame, before any of that frame's channels are converted.
                quantizer_.NextFrame();
                for (std::size_t c = 0; c < ch; ++c) ints_[i * ch + c] = quantizer_.Convert(channels[c][i]);
            }
            WriteInts(frames);
        } else {
            floats_.resize(frames * ch);
            for (std::size_t i = 0; i < frames; ++i)
                for (std::size_t c = 0; c < ch; ++c) floats_[i * ch + c] = static_cast<float>(channels[c][i]);
            WriteFloats(frames);
        }
    }
    void Finish() override
    {
        // release() hands the handle to sf_close, so the SndfileCloser does not close it again and
        // sf_close's result can be checked.
        if (sf_close(file_.release()) != 0) throw Failure("cannot finish " + Quoted(path_));
    }
    // Reads back a one-channel file and writes each sample to every channel here; any other
    // channel count is refused.
    void AppendDuplicated(const std::filesystem::path& monoFile) override
    {
        SF_INFO info{};
        SndfilePtr in(sf_open(monoFile.string().c_str(), SFM_READ, &info));
        if (!in || info.channels != 1) throw Failure("cannot read back " + Quoted(monoFile));
        const auto ch = static_cast<std::size_t>(channels_);
        constexpr std::size_t chunk = 4096;
        if (IsInteger(format_.sample)) {
            std::vector<std::int32_t> mono(chunk);
            sf_count_t got;
            // Integer samples read back are written as they are, without the quantizer, so they
            // are neither dithered nor counted as clipped a second time.
            while ((got = sf_readf_int(in.get(), mono.data(), chunk)) > 0) {
                const auto frames = static_cast<std::size_t>(got);
                ints_.resize(frames * ch);
                for (std::size_t i = 0; i < frames; ++i)
                    for (std::size_t c = 0; c < ch; ++c) ints_[i * ch + c] = mono[i];
                WriteInts(frames);
            }
        } else {
            std::vector<float> mono(chunk);
            sf_count_t got;
            while ((got = sf_readf_float(in.get(), mono.data(), chunk)) > 0) {
                const auto frames = static_cast<std::size_t>(got);
                floats_.resize(frames * ch);
                for (std::size_t i = 0; i < frames; ++i)
                    for (std::size_t c = 0; c < ch; ++c) floats_[i * ch + c] = mono[i];
                WriteFloats(frames);
            }
        }
        // Both loops stop at a count of 0 or less, which covers end of file and errors alike;
        // sf_error tells them apart.
        if (sf_error(in.get()) != SF_ERR_NO_ERROR) throw Failure("cannot read back " + Quoted(monoFile));
    }
    int Channels() const override { return channels_; }
    std::string Format() const override
    {
        return ContainerName(format_.container) + " " + SampleFormatName(format_.sample);
    }
    // Only integer formats clip; Clipped reports the quantizer's count, which stays at whatever
    // the float path left it.
    bool Clips() const override { return IsInteger(format_.sample); }
    std::int64_t Clipped() const override { return quantizer_.Clipped(); }

private:
    void WriteInts(std::size_t frames)
    {
        if (sf_writef_int(file_.get(), ints_.data(), static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames))
            throw CannotWrite(path_, sf_strerror(file_.get()));
    }
    void WriteFloats(std::size_t frames)
    {
        if (sf_writef_float(file_.get(), floats_.data(), static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames))
            throw CannotWrite(path_, sf_strerror(file_.get()));
    }

    std::filesystem::path path_;
    OutputFormat format_;
    int channels_;
    Quantizer quantizer_;
    SndfilePtr file_;
    std::vector<std::int32_t> ints_;
    std::vector<float> floats_;
};
#endif

} // namespace

std::string ContainerName(Container container)
{
    switch (container) {
    case Container::Wav: return "WAV";
    case Container::Flac: return "FLAC";
    case Container::Aiff: return "AIFF";
    case Container::Raw: return "raw";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

Container ContainerFor(const std::filesystem::path& path, const std::string& type)
{
    // Standard output has no name to tell by: WAV unless --type says otherwise.
    std::string kind = Lower(type);
    // Example: Take.AIFF with no --type gives its lowered extension, the dot is dropped below and
    // the result is Aiff; --type .FLAC is lowered and stripped the same way.
    if (kind.empty()) kind = IsStdio(path) ? "wav" : LowerExtension(path);
    if (!kind.empty() && kind[0] == '.') kind.erase(0, 1);
    if (kind == "wav") return Container::Wav;
    // TARNWELL_HAVE_SNDFILE is used as a plain 0 or 1 value, so a build without libsndfile accepts
    // only wav.
    if (TARNWELL_HAVE_SNDFILE && kind == "flac") return Container::Flac;
    if (TARNWELL_HAVE_SNDFILE && (kind == "aif" || kind == "aiff")) return Container::Aiff;
    // The error names what went wrong: an explicit --type first, then a build without libsndfile,
    // then a name with no usable extension.
    if (!type.empty())
        throw UsageError(std::string("--type wants ") + (TARNWELL_HAVE_SNDFILE ? "wav, flac or aiff" : "wav") +
                         ", not '" + type + "'");
    if (!TARNWELL_HAVE_SNDFILE)
        throw UsageError("this build writes only .wav sound files (" + Quoted(path) + "): use --raw-out FILE");
    throw UsageError("cannot tell the output format of " + Quoted(path) +
                     ": use a name ending in .wav, .flac, .aif or .aiff");
}

SampleFormat ChooseSampleFormat(Container container, std::optional<SampleFormat> wanted,
                                std::optional<SampleFormat> input)
{
    if (container == Container::Raw) {
        if (wanted) throw UsageError("raw output is float64: --bits applies to sound files");
        // Float32 stands for raw output here, which is written as float64 whatever this returns.
        return SampleFormat::Float32;
    }
    if (!TARNWELL_HAVE_SNDFILE) {
        if (wanted && *wanted != SampleFormat::Float32)
            throw UsageError("this build writes only 32-bit float WAV files, not " + SampleFormatName(*wanted));
        return SampleFormat::Float32;
    }
    if (container == Container::Flac) {
        if (wanted && !(*wanted == SampleFormat::Pcm16 || *wanted == SampleFormat::Pcm24))
            throw UsageError("FLAC holds 16- or 24-bit samples, not " + SampleFormatName(*wanted));
        if (wanted) return *wanted;
        // With no --bits, FLAC keeps 16-bit only when the input was 16-bit; any other input, float
        // included, gives 24-bit.
        return input == SampleFormat::Pcm16 ? SampleFormat::Pcm16 : SampleFormat::Pcm24;
    }
    if (wanted) return *wanted;
    if (input) return *input;
    // Otherwise the input's own format carries over; with none known, WAV is 32-bit float and AIFF
    // 24-bit.
    return container == Container::Wav ? SampleFormat::Float32 : SampleFormat::Pcm24;
}

std::unique_ptr<AudioEncoder> CreateFloatWav(const std::filesystem::path& path, int sampleRate, int channels)
{
    return std::make_unique<FloatWavEncoder>(path, sampleRate, channels);
}

std::unique_ptr<AudioEncoder> CreateEncoder(const std::filesystem::path& path, OutputFormat format, int sampleRate,
                                            int channels)
{
    if (format.container == Container::Raw) return std::make_unique<RawEncoder>(path);
#if TARNWELL_HAVE_SNDFILE
    return std::make_unique<SoundFileEncoder>(path, format, sampleRate, channels);
#else
    // The format's sample field is not used here; ChooseSampleFormat gives Float32 for every
    // non-raw container in builds without libsndfile.
    return CreateFloatWav(path, sampleRate, channels);
#endif
}

} // namespace render
