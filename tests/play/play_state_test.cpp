// What the user set is kept from one run of tarnwell-play to the next.
#include "PlayTestSupport.h"

using namespace playtest;

namespace {

constexpr int kDrive = 1; // the plug-in's second parameter
const std::vector<std::string> kQuiet = {"--no-gui", "--no-connect"};

// A server for the test's runs; each test starts with a run from the start-up
// values and one that sets Drive to 0.9.
class PlayState : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        server_.emplace(folder_, 256);
        Tester waitForServer;
        ASSERT_TRUE(waitForServer.Ready());
        RunOnce({"--fresh"});
        startUp_ = SavedDrive();
        RunOnce({"--param", "Drive=0.9"});
    }
    void TearDown() override
    {
        server_.reset();
        PlayTest::TearDown();
    }

    // One run of the program that ends on SIGTERM once it plays; its log.
    std::string RunOnce(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = kQuiet;
        args.insert(args.end(), extra.begin(), extra.end());
        PlayProgram play(folder_, args);
        EXPECT_TRUE(play.WaitForLog("frames per period", 10000)) << play.Log();
        EXPECT_EQ(play.Terminate(), 0) << play.Log();
        return play.Log();
    }
    double SavedDrive() const { return SavedValue(folder_, kDrive).value_or(-1.0); }

    std::optional<JackServer> server_;
    double startUp_ = 0.0;
};

} // namespace

TEST_F(PlayState, AValueSetInOneRunIsThereInTheNextUnlessFresh)
{
    EXPECT_FLOAT_EQ(SavedDrive(), 0.9f);
    const std::string next = RunOnce({});
    EXPECT_TRUE(Contains(next, "settings of the last run loaded")) << next;
    EXPECT_FLOAT_EQ(SavedDrive(), 0.9f);
    RunOnce({"--fresh"});
    EXPECT_DOUBLE_EQ(SavedDrive(), startUp_);
    EXPECT_GT(std::abs(startUp_ - 0.9), 0.1);
}

TEST_F(PlayState, ADamagedSavedStateIsReportedOnceAndSetAside)
{
    const std::string good = Slurp(StatePath(folder_));
    ASSERT_GT(good.size(), 40u);

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x40; // inside Drive's value: only the check sum tells
    const Damage damages[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"a bit flipped", flipped},
        {"not a state at all", "Drive=0.9\n"},
        {"empty", ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::ofstream(StatePath(folder_), std::ios::binary | std::ios::trunc) << d.bytes;
        const std::string first = RunOnce({});
        EXPECT_EQ(Occurrences(first, "are damaged"), 1) << first;
        EXPECT_EQ(Slurp(StatePath(folder_).string() + ".damaged"), d.bytes) << "the damaged file is not kept";
        EXPECT_DOUBLE_EQ(SavedDrive(), startUp_) << "the damaged state was loaded";
        const std::string second = RunOnce({});
        EXPECT_FALSE(Contains(second, "damaged")) << second;
    }
}

// The tone of a DAW's preset file, here one saved by tarnwell-render.
TEST_F(PlayState, APresetFileGivesItsTone)
{
    const std::string preset = (folder_ / "tone.fxp").string();
    const std::string command = std::string("'") + TARNWELL_RENDER + "' -q --preset Clean --param Drive=0.3 --save-preset '" +
                                preset + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    RunOnce({"--load-preset", preset});
    EXPECT_NEAR(SavedDrive(), 0.3, 1e-6);
    PlayProgram refused(folder_, {"--no-gui", "--no-connect", "--load-preset", (folder_ / "missing.fxp").string()});
    const std::optional<int> code = refused.Exit(10000);
    ASSERT_TRUE(code.has_value()) << refused.Log();
    EXPECT_NE(*code, 0) << refused.Log();
}
