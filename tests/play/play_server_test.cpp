// tarnwell-play without a JACK server, and when the server goes away under it.
#include "PlayTestSupport.h"

using namespace playtest;

TEST_F(PlayTest, WithoutAServerItSaysHowToStartOneAndFails)
{
    // A server name made unique by the process id, so no JACK server answers under it.
    setenv("JACK_DEFAULT_SERVER", ("tarnwell-test-none-" + std::to_string(getpid())).c_str(), 1);
    PlayProgram play(folder_, {"--no-gui"});
    // The program must end on its own with exit code 1; the log is printed if it does not.
    EXPECT_EQ(play.Exit(10000), 1) << play.Log();
    const std::string log = play.Log();
    EXPECT_TRUE(Contains(log, "no JACK server is running")) << log;
    EXPECT_TRUE(Contains(log, "jackd -d alsa")) << log;
    EXPECT_TRUE(Contains(log, "PipeWire")) << log;
    // A run that never reached playing must not write a state file.
    EXPECT_FALSE(fs::exists(StatePath(folder_))) << "a run that never played saved settings";
}

TEST_F(PlayTest, WhenTheServerDiesItSavesTheSettingsAndFails)
{
    // Both a polite stop and a kill must lead to the same saved settings and exit code.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGKILL ? "server killed" : "server stopped");
        // Each pass starts with no config folder, so the second pass cannot pass on what the first
        // one saved.
        fs::remove_all(folder_ / "config");
        JackServer server(folder_, 256);
        Tester waitForServer;
        // A client must find the server ready before the program is started.
        ASSERT_TRUE(waitForServer.Ready());
        PlayProgram play(folder_, {"--no-gui", "--no-connect", "--param", "Drive=0.8"});
        // "frames per period" in the log marks that the program is playing.
        ASSERT_TRUE(play.WaitForLog("frames per period", 10000)) << play.Log();
        server.Stop(signal);
        EXPECT_EQ(play.Exit(10000), 1) << play.Log();
        EXPECT_TRUE(Contains(play.Log(), "the JACK server went away")) << play.Log();
        // Drive is parameter 1; a missing value becomes -1 and fails the check.
        EXPECT_FLOAT_EQ(SavedValue(folder_, 1).value_or(-1.0), 0.8f) << play.Log();
    }
}
