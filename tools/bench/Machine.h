#pragma once
// What the figures were measured on.
#include <string>

namespace bench {

struct MachineInfo {
    std::string cpuModel;      // "model name" of /proc/cpuinfo
    int logicalCores = 0;      // processors listed in /proc/cpuinfo
    double nominalMhz = 0.0;   // "cpu MHz" of the first processor
};

MachineInfo ReadMachineInfo();

// Clock and scalar floating-point latencies timed with dependent instruction
// chains on this thread (x86-64 only; zeros elsewhere). The clock comes from a
// chain of register adds, one cycle each, so it is the clock the code really ran
// at, turbo and virtualisation included.
struct CoreTiming {
    double ghz = 0.0;
    double addCycles = 0.0; // addsd
    double mulCycles = 0.0; // mulsd
    double divCycles = 0.0; // divsd
};

CoreTiming MeasureCoreTiming();

} // namespace bench
