#pragma once
// Audio going into and out of a render: sound files (through libsndfile where the
// build has it), raw float64 files, standard input and output ("-"), and signals
// held in memory.
#include "FileNames.h"
#include "SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int Channels() const = 0;
    // 0 when the source carries no rate (raw files).
    virtual int SampleRate() const = 0;
    // -1 when the length is not known in advance.
    virtual std::int64_t Frames() const = 0;
    // Reads up to `maxFrames` frames into channels[0 .. Channels()-1], each at least
    // `maxFrames` long; returns the frames read, 0 at the end.
    virtual std::size_t Read(std::vector<std::vector<double>>& channels, std::size_t maxFrames) = 0;
    // The stored sample format, where an output can hold it.
    virtual std::optional<SampleFormat> StoredFormat() const { return std::nullopt; }
    // "WAV 16-bit" and the like; empty for signals in memory.
    virtual std::string Description() const { return {}; }
    // Once Read has returned 0: why the source ended before its header said it
    // would, or empty.
    virtual std::string Shortfall() const { return {}; }
};

// Interleaved little-endian float64 stereo frames, no header; "-" reads stdin.
std::unique_ptr<AudioSource> OpenRawSource(const std::filesystem::path& path);
// Any sound file libsndfile reads, mono or stereo; "-" reads stdin (WAV, FLAC,
// AIFF and the rest alike: stdin is read whole first).
std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path);
std::unique_ptr<AudioSource> MakeMemorySource(std::vector<double> mono, int sampleRate);
// "libsndfile-1.2.0", or empty when this build reads no sound files.
std::string SoundFileLibraryVersion();

enum class Container { Wav, Flac, Aiff, Raw };

struct OutputFormat {
    Container container = Container::Wav;
    SampleFormat sample = SampleFormat::Float32;
};

// The container for an output name: by extension, or `type` ("wav", "flac",
// "aiff", any case) when given. Throws a usage error when neither tells.
Container ContainerFor(const std::filesystem::path& path, const std::string& type);
// The sample format a container takes when nothing else decides: what the
// input holds where the container can hold it, else float for WAV and AIFF and
// 24-bit for FLAC. Throws a usage error for a format the container cannot hold.
SampleFormat ChooseSampleFormat(Container container, std::optional<SampleFormat> wanted,
                                std::optional<SampleFormat> input);
std::string ContainerName(Container container);

// Writes a sound file at `path` as it is given, with 1 or 2 channels. Samples
// beyond full scale are clipped in integer formats and counted.
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // channels[0 .. Channels()-1], `frames` each.
    virtual void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) = 0;
    // Completes the file; nothing is written afterwards.
    virtual void Finish() = 0;
    // Appends every frame of a finished mono file of this encoder's format to
    // each channel, sample for sample.
    virtual void AppendDuplicated(const std::filesystem::path& monoFile) = 0;
    virtual int Channels() const = 0;
    // "WAV 24-bit" and the like.
    virtual std::string Format() const = 0;
    virtual bool Clips() const = 0;
    virtual std::int64_t Clipped() const = 0;
};

std::unique_ptr<AudioEncoder> CreateEncoder(const std::filesystem::path& path, OutputFormat format, int sampleRate,
                                            int channels);
// 32-bit float WAV written without libsndfile, the builds without it use it.
std::unique_ptr<AudioEncoder> CreateFloatWav(const std::filesystem::path& path, int sampleRate, int channels);

} // namespace render
