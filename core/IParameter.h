#pragma once
#include "IByteBuffer.h"

#include <cstddef>
#include <cstdint>

// One automatable parameter and its three number spaces: the real value the
// audio reads, the normalised 0..1 value hosts and controls speak, display text.
class IParameter {
public:
    enum Kind : std::int32_t { KindNone = 0, KindEnumerated = 3, KindContinuous = 4 };
    static constexpr std::size_t TextSize = 32;

    IParameter() = default;

    void DefineContinuous(const char* name, double defaultValue, double minimum, double maximum,
                          double step, const char* label);
    void DefineEnumerated(const char* name, int defaultIndex, int stateCount);
    void AddValueText(int value, const char* text);

    void SetValue(double v);
    void SetFromNormalized(double normalized);
    // The real value SetFromNormalized would store, without storing it.
    double ValueForNormalized(double normalized) const;
    double Normalized() const { return ToNormalized(value); }
    double ToNormalized(double v) const;
    // Writes at most outSize bytes, always terminated.
    void FormatForHost(double x, bool isNormalized, char* out, std::size_t outSize) const;

    // Kinds 1 to 3 hold whole numbers; only the continuous kind does not.
    bool IsIntegerValued() const { return kind >= 1 && kind <= KindEnumerated; }
    const char* Name() const { return name; }
    const char* Label() const { return label; }
    int ValueTextCount() const;
    const char* ValueText(int v) const;
    bool FindValueForText(const char* text, int& valueOut) const;
    // Display texts show the value negated; typed numbers are read back the same way.
    bool NegatesDisplay() const { return negateDisplay; }

    std::int32_t kind = KindNone;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 1.0;
    double shape = 1.0;
    std::int32_t displayPrecision = 0;

private:
    struct IValueText {
        std::int32_t value;
        char text[TextSize];
    };
    const IValueText* Entry(int index) const;

    char name[TextSize] = {};
    char label[TextSize] = {};
    bool negateDisplay = false;
    IByteBuffer valueTexts;
};

// Truncates toward zero to a 32-bit integer; values beyond the range saturate and
// a NaN gives 0, so the result is the same on every platform.
std::int32_t TruncateToInt32(double x);
