#pragma once
#include "FilterBank.h"

#include <atomic>
#include <cstdint>

// Seed of the noise generator, shared by every instance in the process and
// carried from one reset to the next.
extern std::atomic<std::uint32_t> denormalSeed;
// 1 / (1 - exp(-3)), set once when the library is loaded.
extern const double levelGainScale;

// The amplifier's audio state and its arithmetic, knowing nothing of hosts:
// the fields are held inline so the whole state lives in the plug-in object.
struct AmpModel {
    static constexpr int NoiseLength = 44100;
    static constexpr double Epsilon = 1e-20;
    // +120 dBFS: no real signal comes near it, on the way in, inside the
    // filters or on the way out. Beyond it a block is clamped and the filters
    // start again.
    static constexpr double SaneLimit = 1e6;

    enum Channel : int { Clean = 0, Dirty = 1 };

    double processRate;
    double designedRate;
    double levelGain;
    double driveAmount;
    double NoiseTable[NoiseLength];
    FilterBank bank;
    // How often a block went beyond SaneLimit and the filters were restarted.
    std::uint32_t overloadResets;

    // Seeds a state that the first reset at any real rate designs completely.
    void Initialise(double rate, double level, double drive);

    // Tone and level control law.
    static double LevelGain(double level);
    void SetLevel(double level) { levelGain = LevelGain(level); }
    void SetDrive(double drive) { driveAmount = drive; }
    void DesignLow(double low);
    void DesignHigh(double high);

    // Noise table and reset. Returns true when the filters were designed afresh.
    void RegenerateNoise();
    bool Reset(double rate, double low, double high);
    void DesignFixedFilters();

    // One block; `channel` other than Clean or Dirty writes silence.
    void Process(const double* in0, const double* in1, double* out0, double* out1, int frames, int channel);

    static double SoftClip(double t);
    double CleanDirectPath(double x);
    double DrivePath(double q, double clipGain);
    double CleanDrivePath(double q);
    double DirtyDrivePath(double q);
    double DirtyClipPath(double x);
    double DirtyDoubleClipPath(double q);
    double OutputVoicing(double u);

private:
    static bool WithinLimit(const double* samples, int frames);
    static void ClampToLimit(double* samples, int frames);
    template <typename Front>
    void RunPipelined(const double* in0, const double* in1, double* out0, double* out1, int frames, Front front);
};
