// What tarnwell-render tells about itself and the plug-in it loads.
#include "RenderToolTest.h"

// Each case runs the tool with no input file and looks for lines in stdout. The listings show the
// fixture's values as its dispatcher displays them: Gain 1.00 is twice the stored 0.5.
TEST_F(RenderTool, AnswersAboutItselfAndTheLoadedPluginOnStdout)
{
    struct Case {
        std::string args;
        std::vector<std::string> says;
    };
    // The help case with a library that cannot be found still exits 0 and reports the load failure
    // inside the help text. The last case gives no --plugin, so the tool loads its default
    // plug-in.
    const Case cases[] = {
        {"--version", {"tarnwell-render 1.3.0\n", "libsndfile-", "libsamplerate-", "libpng "}},
        {kFixture + "--list-presets",
         {"Fixture 1.2.3 by Tarnwell tests: 3 presets\n", "   0  Dirty  Gain 1.00 x  Channel Dirty\n",
          "   1  Clean  Gain 1.00 x  Channel Clean\n", "   2  Init   Gain 1.00 x  Channel Dirty\n"}},
        {kFixture + "--list-params",
         {"Fixture 1.2.3 by Tarnwell tests: 2 parameters\n", "   0  Gain     0.00 to 2.00    start-up 1.00 x\n",
          "   1  Channel  Clean or Dirty  start-up Dirty\n"}},
        {kFixture + "--help",
         {"usage: tarnwell-render", "--bits 16|24|32|f32",
          "Plug-in: Fixture 1.2.3 by Tarnwell tests (id Tfix, 2 in / 2 out, 2 parameters, 3 presets)",
          "Presets: 0 Dirty, 1 Clean, 2 Init\n", "Gain     0.00 to 2.00",
          "Examples:", "--preset Clean --rate 48000 --bits 24 di.wav reamp.wav", "tarnwell-render --list-presets",
          "sox di.flac -t wav - | tarnwell-render"}},
        {"--plugin nowhere.so -h",
         {"usage:", "Plug-in: none loaded (plug-in library 'nowhere.so' not found)", "Examples:"}},
        // The plug-in of this build, as a user finds it.
        {"--list-presets", {"Tarnwell 1.3.0 by quillmark: 16 presets\n", "   1  Clean  Level 0.500  Drive 0.100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Answers go to stdout only; any text on stderr fails the case.
        EXPECT_EQ(r.err, "");
        for (const std::string& part : c.says) EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
    }
}
