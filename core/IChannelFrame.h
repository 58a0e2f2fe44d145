#pragma once
#include "IByteBuffer.h"

#include <cstdint>

// One permitted channel configuration.
struct IChannelConfig {
    std::int32_t nIn = 0;
    std::int32_t nOut = 0;
};

struct IInputChannel {
    bool connected = false;
    double** slot = nullptr;   // this channel's entry of the inputs array
    IByteBuffer scratch;       // blockSize doubles
    double* Scratch() { return reinterpret_cast<double*>(scratch.Data()); }
};

struct IOutputChannel {
    bool connected = false;
    double** slot = nullptr;
    float* floatTarget = nullptr;
    IByteBuffer scratch;
    double* Scratch() { return reinterpret_cast<double*>(scratch.Data()); }
};
