/*
 * Unit tests pin down how IParameter defines, clamps, normalises, formats and names its values.
 * Two fixtures, Knob and ChannelSwitch, stand for a continuous control with three decimals and a
 * two-state enumerated control with a text for each state. Most tests build a fresh parameter for
 * each case, so no state carries over between cases. The case tables cover the edge behaviour:
 * NaN, infinities, out-of-range input, duplicate texts, truncation and output buffers too small
 * for the text.
 */
#include "IParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Non-finite inputs used by the clamping, normalising and formatting tables below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Formats x the way the host sees it and returns the text. The '#' fill makes any byte
// FormatForHost leaves unwritten show up, instead of hiding behind leftover zeros.
std::string Display(const IParameter& p, double x, bool isNormalized)
{
    char text[64];
    std::memset(text, '#', sizeof text);
    p.FormatForHost(x, isNormalized, text, sizeof text);
    return text;
}

// A knob as the amplifier defines its tone controls.
struct Knob : IParameter {
    // The 0.001 step gives the three decimals that FormatForHostShowsFixedDecimals expects. The
    // 0..1 range makes normalised and plain values equal, so the clamp tables read directly.
    Knob() { DefineContinuous("Level", 0.5, 0.0, 1.0, 0.001, "%"); }
};

// A two-state switch with a text for each state.
struct ChannelSwitch : IParameter {
    ChannelSwitch()
    {
        // Two states give minimum 0, maximum 1 and step 1. Texts are tied to state indices, and
        // the first entry for an index wins.
        DefineEnumerated("Channel", 0, 2);
        AddValueText(0, "Clean");
        AddValueText(1, "Dirty");
    }
};

} // namespace

TEST(Parameter, ConstructionDefaults)
{
    // A default-constructed parameter has no name and no kind, and spans 0..1 with step 1 and
    // shape 1.
    IParameter p;
    EXPECT_EQ(p.kind, IParameter::KindNone);
    EXPECT_EQ(p.value, 0.0);
    EXPECT_EQ(p.minimum, 0.0);
    EXPECT_EQ(p.maximum, 1.0);
    EXPECT_EQ(p.step, 1.0);
    EXPECT_EQ(p.shape, 1.0);
    EXPECT_EQ(p.displayPrecision, 0);
    EXPECT_STREQ(p.Name(), "");
    EXPECT_STREQ(p.Label(), "");
    EXPECT_EQ(p.ValueTextCount(), 0);
}

TEST(Parameter, DefineContinuousSetsRangeTextsAndKind)
{
    // These are writable arrays, so the test can overwrite them after the call and prove that the
    // parameter keeps its own copies.
    char name[] = "Drive";
    char label[] = "dB";
    IParameter p;
    p.DefineContinuous(name, 3.0, -10.0, 10.0, 0.5, label);
    // The parameter keeps copies, not the caller's memory.
    std::strcpy(name, "XXXXX");
    std::strcpy(label, "XX");
    EXPECT_EQ(p.kind, IParameter::KindContinuous);
    EXPECT_STREQ(p.Name(), "Drive");
    EXPECT_STREQ(p.Label(), "dB");
    EXPECT_EQ(p.value, 3.0);
    EXPECT_EQ(p.minimum, -10.0);
    EXPECT_EQ(p.maximum, 10.0);
    EXPECT_EQ(p.step, 0.5);
    // Precision 1 follows from the 0.5 step, as the next test tabulates.
    EXPECT_EQ(p.displayPrecision, 1);
}

TEST(Parameter, DisplayPrecisionFollowsTheStep)
{
    struct Case {
        double step;
        int precision;
    };
    // The expected precision is the number of decimals the step shows, capped at six. For example,
    // 0.25 gives 2, 1e-12 stops at 6, 2.5 gives 1, and any step of 1 or more gives 0.
    const Case cases[] = {
        {1.0, 0},    {0.5, 1},    {0.25, 2},  {0.001, 3}, {0.0001, 4}, {0.1, 1},
        {0.0000001, 6}, {1e-12, 6}, {100.0, 0}, {1e20, 0},  {2.5, 1},
    };
    for (const Case& c : cases) {
        IParameter p;
        // A maximum of 1e30 keeps the range out of the way, so only the step decides the
        // precision.
        p.DefineContinuous("p", 0.0, 0.0, 1e30, c.step, "");
        EXPECT_EQ(p.displayPrecision, c.precision) << "step " << c.step;
    }
}

TEST(Parameter, MaximumIsAtLeastOneStepAboveMinimum)
{
    struct Case {
        double minimum, maximum, step, expectedMaximum;
    };
    // When the maximum is not at least one step above the minimum, it becomes minimum plus step.
    // So 0..0 with step 1 gives 1, 0..0.5 gives 1, and the inverted 2..1 with step 0.5 gives 2.5.
    // A range of exactly one step, 0..1, is kept.
    const Case cases[] = {
        {0.0, 0.0, 1.0, 1.0},  {0.0, 0.5, 1.0, 1.0},   {2.0, 1.0, 0.5, 2.5},
        {0.0, 1.0, 1.0, 1.0},  {-5.0, 5.0, 1.0, 5.0},
    };
    for (const Case& c : cases) {
        IParameter p;
        p.DefineContinuous("p", 0.0, c.minimum, c.maximum, c.step, "");
        EXPECT_EQ(p.maximum, c.expectedMaximum) << c.minimum << ".." << c.maximum << " step " << c.step;
    }
}

TEST(Parameter, DefaultOutsideTheRangeIsKeptUntilTheFirstSet)
{
    IParameter p;
    // The default 5 lies outside 0..1. value still holds 5, while Normalized already reports it
    // clamped to 1.
    p.DefineContinuous("p", 5.0, 0.0, 1.0, 0.01, "");
    EXPECT_EQ(p.value, 5.0);
    EXPECT_EQ(p.Normalized(), 1.0);
    // Any SetValue, even of the value already held, applies the clamp.
    p.SetValue(p.value);
    EXPECT_EQ(p.value, 1.0);
}

TEST(Parameter, LongTextsAreCutToTheField)
{
    // Sixty characters overflow every text field, and each field keeps only the first 31.
    const std::string longText(60, 'n');
    IParameter p;
    p.DefineContinuous(longText.c_str(), 0.0, 0.0, 1.0, 1.0, longText.c_str());
    EXPECT_EQ(std::string(p.Name()), std::string(31, 'n'));
    EXPECT_EQ(std::string(p.Label()), std::string(31, 'n'));
    p.AddValueText(0, longText.c_str());
    EXPECT_EQ(std::string(p.ValueText(0)), std::string(31, 'n'));
    IParameter nulls;
    // A null name and a null label are accepted and read back as empty strings.
    nulls.DefineContinuous(nullptr, 0.0, 0.0, 1.0, 1.0, nullptr);
    EXPECT_STREQ(nulls.Name(), "");
    EXPECT_STREQ(nulls.Label(), "");
}

TEST(Parameter, DefineEnumeratedMakesWholeStates)
{
    IParameter p;
    // Four states with default 2 give the range 0..3, step 1 and no label.
    p.DefineEnumerated("Channel", 2, 4);
    EXPECT_EQ(p.kind, IParameter::KindEnumerated);
    EXPECT_EQ(p.value, 2.0);
    EXPECT_EQ(p.minimum, 0.0);
    EXPECT_EQ(p.maximum, 3.0);
    EXPECT_EQ(p.step, 1.0);
    EXPECT_EQ(p.displayPrecision, 0);
    EXPECT_STREQ(p.Label(), "");

    IParameter single;
    // A single state still gets maximum 1, matching the one-step minimum width tested above.
    single.DefineEnumerated("One", 0, 1);
    EXPECT_EQ(single.maximum, 1.0);
}

TEST(Parameter, AnEarlierKindIsNotOverwritten)
{
    // Once a kind is set, a later Define of the other kind leaves the kind as it was.
    IParameter enumerated;
    enumerated.DefineEnumerated("e", 0, 3);
    enumerated.DefineContinuous("e", 0.0, 0.0, 5.0, 1.0, "");
    EXPECT_EQ(enumerated.kind, IParameter::KindEnumerated);

    IParameter continuous;
    continuous.DefineContinuous("c", 0.0, 0.0, 1.0, 0.1, "");
    continuous.DefineEnumerated("c", 0, 3);
    EXPECT_EQ(continuous.kind, IParameter::KindContinuous);
}

TEST(Parameter, SetValueClampsWithoutRounding)
{
    struct Case {
        double in, stored;
    };
    // SetValue only clamps: NaN goes to the minimum and +inf to the maximum, while in-range values
    // such as 0.3 stay exact.
    const Case cases[] = {
        {5.0, 1.0}, {-1.0, 0.0}, {kNaN, 0.0}, {kInf, 1.0}, {-kInf, 0.0}, {0.3, 0.3}, {1.0, 1.0}, {0.0, 0.0},
    };
    for (const Case& c : cases) {
        Knob p;
        p.SetValue(c.in);
        EXPECT_EQ(p.value, c.stored) << c.in;
    }
    // No rounding to the step, even for an enumerated parameter.
    ChannelSwitch s;
    // 0.4 is not a state of the switch, yet it is stored as given.
    s.SetValue(0.4);
    EXPECT_EQ(s.value, 0.4);
    // NaN goes to the minimum, wherever that is.
    IParameter shifted;
    shifted.DefineContinuous("f", 100.0, 20.0, 20000.0, 1.0, "Hz");
    shifted.SetValue(kNaN);
    EXPECT_EQ(shifted.value, 20.0);
}

TEST(Parameter, SetFromNormalizedOnAContinuousParameter)
{
    struct Case {
        double normalized, stored;
    };
    // No lower limit on this path: below 0 gives a value below the minimum.
    const Case cases[] = {{1.2, 1.0}, {-0.2, -0.2}, {0.25, 0.25}, {0.0, 0.0}, {1.0, 1.0}, {0.0005, 0.0005}};
    for (const Case& c : cases) {
        Knob p;
        p.SetFromNormalized(c.normalized);
        EXPECT_DOUBLE_EQ(p.value, c.stored) << c.normalized;
    }
    IParameter wide;
    wide.DefineContinuous("w", 0.0, -10.0, 10.0, 1.0, "");
    // 0.77 of -10..10 is -10 + 0.77 * 20 = 5.4.
    wide.SetFromNormalized(0.77);
    EXPECT_DOUBLE_EQ(wide.value, 5.4); // continuous values are not rounded to the step
}

TEST(Parameter, SetFromNormalizedRoundsHalfUpOnAnEnumeratedParameter)
{
    struct Case {
        double normalized, stored;
    };
    // The switch rounds half up, so 0.49 gives 0 and 0.5 gives 1. An input of 3.0 is capped at the
    // maximum 1.
    const Case cases[] = {{0.7, 1.0}, {0.49, 0.0}, {0.5, 1.0}, {0.0, 0.0}, {1.0, 1.0}, {3.0, 1.0}};
    for (const Case& c : cases) {
        ChannelSwitch p;
        p.SetFromNormalized(c.normalized);
        EXPECT_EQ(p.value, c.stored) << c.normalized;
    }
    ChannelSwitch p;
    p.SetFromNormalized(1.0);
    // The top state maps back to exactly 1, so the value survives a host round trip unchanged.
    EXPECT_EQ(p.Normalized(), 1.0);
}

TEST(Parameter, EnumeratedRoundingCountsStepsFromZero)
{
    // An integer-valued parameter whose range does not start on a whole number:
    // 0.5 rounds up to 1, not to the minimum 0.5.
    IParameter p;
    // Defining the parameter as enumerated first fixes its kind. The later DefineContinuous still
    // replaces the range and the default, which leaves an enumerated parameter on 0.5..3.5.
    p.DefineEnumerated("e", 0, 2);
    p.DefineContinuous("e", 1.5, 0.5, 3.5, 1.0, "");
    p.SetFromNormalized(0.0);
    EXPECT_EQ(p.value, 1.0);
    p.SetFromNormalized(1.0);
    EXPECT_EQ(p.value, 3.5); // rounding would give 4, the maximum caps it
}

TEST(Parameter, NonFiniteNormalizedValuesAreIgnored)
{
    // NaN and infinities leave both kinds of parameter untouched, whereas SetValue clamps them.
    for (double bad : {kNaN, kInf, -kInf}) {
        Knob knob;
        knob.SetValue(0.3);
        knob.SetFromNormalized(bad);
        EXPECT_EQ(knob.value, 0.3) << bad;

        ChannelSwitch sw;
        sw.SetValue(1.0);
        sw.SetFromNormalized(bad);
        EXPECT_EQ(sw.value, 1.0) << bad;
    }
}

TEST(Parameter, ToNormalizedClampsToTheRange)
{
    struct Case {
        double value, normalized;
    };
    // ToNormalized clamps before mapping, so 3 gives 1 and NaN gives 0, the same as SetValue.
    const Case cases[] = {{3.0, 1.0}, {-3.0, 0.0}, {kNaN, 0.0}, {kInf, 1.0}, {0.25, 0.25}};
    for (const Case& c : cases) {
        Knob p;
        EXPECT_EQ(p.ToNormalized(c.value), c.normalized) << c.value;
    }
    IParameter wide;
    wide.DefineContinuous("w", 5.0, -10.0, 10.0, 1.0, "");
    // 5 on -10..10 maps to (5 + 10) / 20 = 0.75.
    EXPECT_EQ(wide.Normalized(), 0.75);
    EXPECT_EQ(wide.ToNormalized(-10.0), 0.0);
}

TEST(Parameter, NormalizedRoundTripsThroughSetFromNormalized)
{
    IParameter p;
    p.DefineContinuous("f", 0.0, 20.0, 20000.0, 1.0, "Hz");
    // On 20..20000, each normalised value survives the trip out and back within 1e-12, because
    // continuous values are not snapped to the 1 Hz step.
    for (double n : {0.0, 0.1, 0.5, 0.9, 1.0}) {
        p.SetFromNormalized(n);
        EXPECT_NEAR(p.Normalized(), n, 1e-12);
    }
}

TEST(Parameter, FormatForHostShowsFixedDecimals)
{
    Knob p; // precision 3
    struct Case {
        double x;
        bool normalized;
        const char* text;
    };
    // With precision 3, nonzero values print three decimals, but zero, negative zero and NaN each
    // print a bare 0.
    const Case cases[] = {
        {0.5, false, "0.500"}, {1.0, false, "1.000"}, {0.0, false, "0"},    {-0.0, false, "0"},
        {kNaN, false, "0"},    {0.25, true, "0.250"}, {0.12345, false, "0.123"},
        {-0.2, false, "-0.200"}, {1.5, false, "1.500"}, // display neither clamps nor rounds to the step
    };
    for (const Case& c : cases) EXPECT_EQ(Display(p, c.x, c.normalized), c.text) << c.x;
}

TEST(Parameter, FormatForHostTruncatesWholeNumbers)
{
    IParameter p;
    p.DefineContinuous("p", 0.0, -10.0, 10.0, 1.0, "");
    struct Case {
        double x;
        const char* text;
    };
    // With precision 0, the value is truncated toward zero, so -2.7 shows -2 and -0.5 shows 0.
    // Magnitudes beyond the int32 range, including infinities, saturate at the int32 limits.
    const Case cases[] = {
        {-2.7, "-2"}, {2.7, "2"}, {-0.5, "0"}, {7.0, "7"}, {1e10, "2147483647"}, {-1e10, "-2147483648"},
        {kInf, "2147483647"}, {-kInf, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(Display(p, c.x, false), c.text) << c.x;
    // Normalised input is mapped onto the range first: 0.5 of -10..10 is 0.
    EXPECT_EQ(Display(p, 0.5, true), "0");
    // 0.86 of -10..10 is 7.2, which truncates to 7.
    EXPECT_EQ(Display(p, 0.86, true), "7");
}

TEST(Parameter, FormatForHostUsesValueTexts)
{
    ChannelSwitch p;
    struct Case {
        double x;
        bool normalized;
        const char* text;
    };
    // The text is picked by the truncated value. Normalised 0.7 maps to 0.7 and truncates to state
    // 0, whereas SetFromNormalized would round it to 1.
    const Case cases[] = {
        {0.7, true, "Clean"},   // display truncates where setting rounds
        {1.0, false, "Dirty"},  {0.0, false, "Clean"},
        {2.0, false, "2"},      // no text for 2: the number
        {-0.5, false, "Clean"}, // truncation toward zero, not floor
        {1.99, false, "Dirty"},
    };
    for (const Case& c : cases) EXPECT_EQ(Display(p, c.x, c.normalized), c.text) << c.x;
}

TEST(Parameter, AnEmptyValueTextFallsThroughToTheNumber)
{
    IParameter p;
    // The lookup for state 1 finds the empty text first and prints the number. This shows that
    // only the first entry for a value is used.
    p.DefineEnumerated("e", 0, 3);
    p.AddValueText(1, "");
    p.AddValueText(1, "One"); // a later duplicate is never looked at
    p.AddValueText(2, "Two");
    EXPECT_EQ(Display(p, 1.0, false), "1");
    EXPECT_EQ(Display(p, 2.0, false), "Two");
}

TEST(Parameter, FormatForHostNeverWritesPastTheOutput)
{
    ChannelSwitch sw;
    IParameter big;
    big.DefineContinuous("b", 0.0, 0.0, 1e300, 0.001, "");
    struct Case {
        const IParameter* p;
        double x;
        const char* text;
    };
    // Each case writes with a size limit of 4. Both texts and numbers are cut to three characters
    // plus the terminator, and bytes 4 to 7 must keep their '#'.
    const Case cases[] = {{&sw, 1.0, "Dir"}, {&sw, 2.0, "2"}, {&big, 123456.0, "123"}, {&big, 1e300, "100"}};
    for (const Case& c : cases) {
        char out[8];
        std::memset(out, '#', sizeof out);
        c.p->FormatForHost(c.x, false, out, 4);
        EXPECT_STREQ(out, c.text);
        for (int k = 4; k < 8; ++k) EXPECT_EQ(out[k], '#');
    }
    char none[2] = {'#', '#'};
    // A size of zero writes nothing, not even a terminator.
    sw.FormatForHost(1.0, false, none, 0);
    EXPECT_EQ(none[0], '#');
    sw.FormatForHost(1.0, false, nullptr, 16); // no output: nothing to do
}

TEST(Parameter, ValueTextLookups)
{
    ChannelSwitch p;
    // The count is now 3, and the Lead entry for state 1 sits behind Dirty.
    p.AddValueText(1, "Lead"); // duplicates are kept; lookups take the first
    EXPECT_EQ(p.ValueTextCount(), 3);
    EXPECT_STREQ(p.ValueText(0), "Clean");
    EXPECT_STREQ(p.ValueText(1), "Dirty");
    EXPECT_STREQ(p.ValueText(5), "");
    EXPECT_STREQ(p.ValueText(-1), "");

    struct Case {
        const char* text;
        bool found;
        int value;
    };
    // FindValueForText matches exactly and case-sensitively, leaves value untouched on a miss, and
    // accepts null. A later duplicate is still found by its own text.
    const Case cases[] = {
        {"Dirty", true, 1}, {"Clean", true, 0}, {"Lead", true, 1}, {"dirty", false, -7},
        {"Dirt", false, -7}, {"Dirty ", false, -7}, {"", false, -7}, {nullptr, false, -7},
    };
    for (const Case& c : cases) {
        int value = -7;
        EXPECT_EQ(p.FindValueForText(c.text, value), c.found) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

TEST(Parameter, TruncateToInt32SaturatesAndIgnoresNaN)
{
    struct Case {
        double x;
        std::int32_t result;
    };
    // Values are truncated toward zero with saturation. NaN gives 0, anything beyond the int32
    // range or infinite clamps to INT32_MAX or INT32_MIN, and 2147483646.9 stays just under the
    // limit at 2147483646.
    const Case cases[] = {
        {1e10, INT32_MAX},  {-1e10, INT32_MIN},      {kNaN, 0},          {kInf, INT32_MAX},
        {-kInf, INT32_MIN}, {2.7, 2},                {-2.7, -2},         {2147483647.0, INT32_MAX},
        {-2147483648.0, INT32_MIN}, {2147483646.9, 2147483646}, {-0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt32(c.x), c.result) << c.x;
}
