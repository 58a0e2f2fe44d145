#pragma once
// Audio going into and out of a render: sound files (through libsndfile where the
// build has it), raw float64 files, and signals held in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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
};

// A file being written. Data goes to a temporary file beside the target; Commit
// finishes it and moves it into place, so a render that fails leaves no truncated
// file under the requested name (the destructor removes the temporary).
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(const std::vector<std::vector<double>>& channels, std::size_t frames) = 0;
    virtual void Commit() = 0;
    // "WAV float 32-bit" and the like.
    virtual std::string Format() const = 0;
    // True for integer formats, which clip beyond full scale.
    virtual bool Clips() const = 0;
};

// Interleaved little-endian float64 stereo frames, no header.
std::unique_ptr<AudioSource> OpenRawSource(const std::filesystem::path& path);
std::unique_ptr<AudioSink> CreateRawSink(const std::filesystem::path& path);

// Any sound file libsndfile reads, mono or stereo.
std::unique_ptr<AudioSource> OpenSoundFile(const std::filesystem::path& path);
// Format chosen from the extension: .wav float 32-bit, .flac and .aif/.aiff 24-bit.
// Without libsndfile only .wav is written, by a small writer of our own.
std::unique_ptr<AudioSink> CreateSoundFile(const std::filesystem::path& path, int sampleRate, int channels);
// Throws a usage error when CreateSoundFile would refuse the extension.
void CheckSoundFileName(const std::filesystem::path& path);

// 32-bit float WAV written without libsndfile.
std::unique_ptr<AudioSink> CreateFloatWav(const std::filesystem::path& path, int sampleRate, int channels);

std::unique_ptr<AudioSource> MakeMemorySource(std::vector<double> mono, int sampleRate);

} // namespace render
