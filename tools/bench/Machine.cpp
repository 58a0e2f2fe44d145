/*
 * Reads the processor's name, logical core count and reported MHz from /proc/cpuinfo. On x86-64 it
 * also measures the clock and the latency of double add, multiply and divide. The clock comes from
 * a chain of dependent integer adds, each counted as one cycle, and that rate turns each
 * floating-point chain's thread CPU time into cycles per operation. Nine tries are made and the
 * median of each figure is kept. On other architectures, or when no try gives a positive time, a
 * default CoreTiming is returned.
 */
#include "Machine.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

namespace bench {

MachineInfo ReadMachineInfo()
{
    MachineInfo info;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // Keys are padded with blanks before the colon, as in "model name\t: ...", so trailing
        // blanks are trimmed before comparing.
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // Each processor entry is one logical CPU; the model and MHz come from the first entry
        // that has them, and a MHz of zero counts as unset.
        if (key == "processor") ++info.logicalCores;
        else if (key == "model name" && info.cpuModel.empty()) info.cpuModel = value;
        else if (key == "cpu MHz" && info.nominalMhz == 0.0) info.nominalMhz = std::strtod(value.c_str(), nullptr);
    }
    if (info.cpuModel.empty()) info.cpuModel = "unknown processor";
    return info;
}

namespace {

#if defined(__x86_64__)
double ThreadSeconds()
{
    // Thread CPU time leaves out time spent descheduled.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Sixteen chained operations per loop pass keep the dec/jnz overhead small against the chain.
#define BENCH_REPEAT16(op) op op op op op op op op op op op op op op op op

double SecondsFor(void (*chain)(long), long rounds)
{
    const double start = ThreadSeconds();
    chain(rounds);
    return ThreadSeconds() - start;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For {3, 1, 2} this gives 2; for {4, 1, 3, 2} it gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void IntegerAddChain(long rounds)
{
    long a = 0, b = 1;
    // Every add waits on the previous result in a, so the loop runs at the adder's latency. The
    // asm volatile keeps the compiler from folding or dropping the loop.
    asm volatile("1:\n\t" BENCH_REPEAT16("add %[b], %[a]\n\t") "dec %[n]\n\tjnz 1b"
                 : [a] "+r"(a), [n] "+r"(rounds)
                 : [b] "r"(b)
                 : "cc");
}

void AddChain(long rounds)
{
    double a = 1.0, b = 0.0;
    // Adding 0.0 leaves a unchanged, so the values stay ordinary throughout.
    asm volatile("1:\n\t" BENCH_REPEAT16("addsd %[b], %[a]\n\t") "dec %[n]\n\tjnz 1b"
                 : [a] "+x"(a), [n] "+r"(rounds)
                 : [b] "x"(b)
                 : "cc");
}

void MulChain(long rounds)
{
    double a = 1.0, b = 1.0;
    // Multiplying by 1.0 keeps a at 1.0, so it never overflows or turns subnormal.
    asm volatile("1:\n\t" BENCH_REPEAT16("mulsd %[b], %[a]\n\t") "dec %[n]\n\tjnz 1b"
                 : [a] "+x"(a), [n] "+r"(rounds)
                 : [b] "x"(b)
                 : "cc");
}

void DivChain(long rounds)
{
    // An ordinary divisor and dividend: the divider is not faster than usual for them.
    double a = 1.2345, b = 1.0000001;
    // 4 M divisions shrink a by about exp(-0.4), to roughly 0.83, which is still a normal number.
    asm volatile("1:\n\t" BENCH_REPEAT16("divsd %[b], %[a]\n\t") "dec %[n]\n\tjnz 1b"
                 : [a] "+x"(a), [n] "+r"(rounds)
                 : [b] "x"(b)
                 : "cc");
}
#endif

} // namespace

CoreTiming MeasureCoreTiming()
{
    CoreTiming timing;
#if defined(__x86_64__)
    // Each try times the clock chain right before the others, so a change of clock
    // or a preemption between them spoils one try only; the median of the tries
    // is kept.
    const long rounds = 2'000'000; // 32 M cycles at one add a cycle
    const double ops = 16.0 * static_cast<double>(rounds);
    std::vector<double> ghz, add, mul, div;
    for (int attempt = 0; attempt < 9; ++attempt) {
        const double clockSeconds = SecondsFor(IntegerAddChain, rounds);
        if (clockSeconds <= 0.0) continue;
        const double cyclesPerSecond = ops / clockSeconds;
        ghz.push_back(cyclesPerSecond * 1e-9);
        // 32 M integer adds in 0.01 s give 3.2e9 cycles per second. If the double-add chain then
        // takes 0.04 s, that is 0.04 × 3.2e9 / 32e6 = 4 cycles per add.
        add.push_back(SecondsFor(AddChain, rounds) * cyclesPerSecond / ops);
        mul.push_back(SecondsFor(MulChain, rounds) * cyclesPerSecond / ops);
        // Division gets an eighth of the rounds, and ops is divided by eight to match.
        div.push_back(SecondsFor(DivChain, rounds / 8) * cyclesPerSecond / (ops / 8.0));
    }
    if (ghz.empty()) return timing;
    timing.ghz = Median(ghz);
    timing.addCycles = Median(add);
    timing.mulCycles = Median(mul);
    timing.divCycles = Median(div);
#endif
    return timing;
}

} // namespace bench
