#pragma once

// Every filter of the amplifier in one fixed-capacity record: 32 biquad slots and
// two groups of 8 one-pole low-pass slots, as parallel arrays reached by fixed index.
struct FilterBank {
    static constexpr int BiquadSlots = 32;
    static constexpr int OnePoleSlots = 8;

    struct OnePoleGroup {
        double feed[OnePoleSlots];     // 1 - p
        double feedback[OnePoleSlots]; // -p
        double memory[OnePoleSlots];   // previous output
    };

    double b0[BiquadSlots];
    double b1[BiquadSlots];
    double b2[BiquadSlots];
    double a1[BiquadSlots];
    double a2[BiquadSlots];
    double x1[BiquadSlots];
    double x2[BiquadSlots];
    double y1[BiquadSlots];
    double y2[BiquadSlots];
    OnePoleGroup group1;
    OnePoleGroup group2;

    // Zeroes coefficients and memories alike.
    void Clear();
    // Zeroes only the memories: recovery after non-finite samples.
    void ClearMemories();
    // True when every memory holds a finite number.
    // True when every memory is a number no larger in magnitude than limit.
    bool MemoriesWithin(double limit) const;

    inline double BiquadStep(int k, double x)
    {
        const double y = (((b1[k] * x1[k] + b0[k] * x) + b2[k] * x2[k]) - a1[k] * y1[k]) - a2[k] * y2[k];
        x2[k] = x1[k];
        x1[k] = x;
        y2[k] = y1[k];
        y1[k] = y;
        return y;
    }

    static inline double OnePoleStep(OnePoleGroup& g, int k, double x)
    {
        const double y = x * g.feed[k] - g.feedback[k] * g.memory[k];
        g.memory[k] = y;
        return y;
    }
};
