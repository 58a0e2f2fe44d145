// The editor's scale steps, their menu texts, and the user's choice kept in the
// settings file: round trips, damaged and hand-edited files, the folder it goes
// to.
#include "EditorScale.h"
#include "ScopedVariable.h"
#include "UserScaleSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Inside the range each factor goes to the nearest step: 1.13 is 0.12 from 1.25 and 0.13 from 1.0,
// so it rounds up. Finite factors above the top step, such as 3.2 and 40, clamp to 3.0. Infinity,
// NaN, zero, negatives and anything below 1.0 give 1.0 instead.
TEST(EditorScale, NearestStepWithinTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double factor;
        double step;
    } cases[] = {
        {1.0, 1.0},  {1.1, 1.0},  {1.13, 1.25}, {1.3, 1.25}, {1.4, 1.5},  {1.5, 1.5}, {2.2, 2.25},
        {2.4, 2.5},  {2.9, 3.0},  {3.0, 3.0},   {3.2, 3.0},  {40.0, 3.0}, {inf, 1.0}, {0.9, 1.0},
        {0.5, 1.0},  {1e-9, 1.0}, {0.0, 1.0},   {-2.0, 1.0}, {-inf, 1.0}, {nan, 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestScaleStep(c.factor), c.step) << c.factor;
    // Every step maps to itself, so a value that is already a step survives any number of passes
    // through NearestScaleStep unchanged.
    for (const double choice : kScaleChoices) EXPECT_EQ(NearestScaleStep(choice), choice);
}

TEST(EditorScale, MenuLabels)
{
    // An empty choice means the editor follows the host's scale, and it gets its own menu text
    // rather than a percentage.
    EXPECT_EQ(ScaleChoiceLabel(std::nullopt), "Follow the host");
    const char* const labels[] = {"100 %", "125 %", "150 %", "175 %", "200 %", "250 %", "300 %"};
    // Keeps the label table and kScaleChoices the same length, so adding a step stops the build
    // until its label is listed here.
    static_assert(std::size(labels) == std::size(kScaleChoices));
    for (std::size_t i = 0; i < std::size(kScaleChoices); ++i) EXPECT_EQ(ScaleChoiceLabel(kScaleChoices[i]), labels[i]);
}

// A settings folder of the test's own under the system's temporary folder.
class ScaleSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps concurrent or repeated runs out of each other's folders.
        root = fs::temp_directory_path() / ("tarnwell-scale-test-" + std::to_string(std::random_device{}()));
        folder = root / "settings";
        // create_directories returns false when the folder already existed, so a leftover folder
        // from an earlier run fails the setup instead of leaking old files into this test.
        ASSERT_TRUE(fs::create_directories(folder));
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path File() const { return folder / "editor.cfg"; }
    void Put(const std::string& bytes) const
    {
        // Binary and trunc write the bytes exactly, including CR, NUL and high bytes, and drop
        // whatever the file held before.
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Contents() const
    {
        std::ifstream in(File(), std::ios::binary);
        // Reads the whole file as raw bytes so embedded NULs and CRs take part in comparisons.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        // The test lists the folder to prove that writing left no temporary file and that reading
        // created none.
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path root;
    fs::path folder;
};

TEST_F(ScaleSettingTest, EveryChoiceAndFollowTheHostReadBack)
{
    // With no file, the reader returns the follow-the-host choice and must leave the folder empty.
    EXPECT_EQ(ReadChosenScale(folder), std::nullopt) << "no file yet";
    EXPECT_TRUE(Entries().empty()) << "reading made a file";
    for (const double choice : kScaleChoices) {
        ASSERT_TRUE(WriteChosenScale(folder, choice));
        EXPECT_EQ(ReadChosenScale(folder), choice);
    }
    ASSERT_TRUE(WriteChosenScale(folder, std::nullopt));
    EXPECT_EQ(ReadChosenScale(folder), std::nullopt);
    // Following the host is stored as an explicit "scale=host" line, not by deleting the file.
    EXPECT_NE(Contents().find("scale=host\n"), std::string::npos) << Contents();
    ASSERT_TRUE(WriteChosenScale(folder, 1.75));
    EXPECT_EQ(ReadChosenScale(folder), 1.75);
    // Replaced in place: no temporary file stays behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"editor.cfg"});
}

// Spaces around the key and value are tolerated, as are CRLF endings, comments, other keys and a
// comma as the decimal mark. Off-step values snap to a step, and the last scale line wins. Values
// outside 1.0 to 3.0 are refused instead of clamped: 3.01 gives host here, although
// NearestScaleStep would clamp it to 3.0. A 5000-byte line or any NUL or control byte makes the
// whole file count as no choice.
TEST_F(ScaleSettingTest, FileContents)
{
    // An empty optional, named only so the table reads as "host".
    const std::optional<double> host;
    const struct {
        std::string bytes;
        std::optional<double> chosen;
    } cases[] = {
        // Written by hand.
        {"scale=2\n", 2.0},
        {"scale=3", 3.0},
        {"  scale = 1.5 \r\n", 1.5},
        {"# mine\n\ntheme=dark\nscale=1.25\n", 1.25},
        {"scale=1,5\n", 1.5},
        {"scale=1.3\n", 1.25},
        {"scale=2.4\n", 2.5},
        {"scale=2\nscale=host\n", host},
        {"scale=host\nscale=2\n", 2.0},
        // Not a choice: follow the host.
        {"", host},
        {"hello world\n", host},
        {"scale\n", host},
        {"scale=\n", host},
        {"scales=2\n", host},
        {"# scale=2\n", host},
        {"scale=abc\n", host},
        {"scale=1.5x\n", host},
        {"scale=0.5\n", host},
        {"scale=0.99\n", host},
        {"scale=3.01\n", host},
        {"scale=-2\n", host},
        {"scale=1e400\n", host},
        {"scale=nan\n", host},
        {"scale=inf\n", host},
        {std::string(5000, '#') + "\nscale=2\n", host},
        {std::string("scale=2\n\0\0\0", 11), host},
        {std::string("scale=2\n\x01\x9c\xff\x7f", 12), host},
    };
    for (const auto& c : cases) {
        Put(c.bytes);
        // Only the first 40 bytes go into the failure message, which keeps the 5000-byte case
        // readable.
        EXPECT_EQ(ReadChosenScale(folder), c.chosen) << c.bytes.substr(0, 40);
        // Reading never repairs or rewrites the file, even one it rejects.
        EXPECT_EQ(Contents(), c.bytes) << "reading changed the file";
    }
}

// Writing changes only the scale line and keeps the comments and other keys in their order. A file
// that cannot be read is replaced by one that holds the new choice.
TEST_F(ScaleSettingTest, WritingKeepsOtherSettingsAndReplacesADamagedFile)
{
    Put("# mine\ntheme=dark\nscale=2\n");
    ASSERT_TRUE(WriteChosenScale(folder, 1.5));
    EXPECT_EQ(Contents(), "# mine\ntheme=dark\nscale=1.5\n");

    Put(std::string("\0\0junk", 6));
    ASSERT_TRUE(WriteChosenScale(folder, 2.5));
    EXPECT_EQ(ReadChosenScale(folder), 2.5);
    // The NUL bytes of the damaged file do not survive into the rewritten one.
    EXPECT_EQ(Contents().find('\0'), std::string::npos);
}

// Out-of-range and non-finite values return false before anything is written, so the file stays
// byte for byte as it was. 3.5 is refused outright, while an in-range 1.3 is snapped to 1.25.
TEST_F(ScaleSettingTest, ValuesOutsideTheRangeAreRefused)
{
    ASSERT_TRUE(WriteChosenScale(folder, 2.0));
    const std::string before = Contents();
    for (const double bad : {0.0, 0.5, 3.5, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(WriteChosenScale(folder, bad)) << bad;
        EXPECT_EQ(Contents(), before) << bad;
    }
    // Between the steps: kept as the nearest one.
    ASSERT_TRUE(WriteChosenScale(folder, 1.3));
    EXPECT_EQ(ReadChosenScale(folder), 1.25);
}

// A path whose parent is a regular file cannot become a folder. The regular file itself cannot
// serve as the folder either. An empty path is refused for both reading and writing.
TEST_F(ScaleSettingTest, AFolderThatCannotBeMade)
{
    // A file stands where a folder would have to be made.
    std::ofstream(root / "plain-file") << "x";
    const fs::path impossible = root / "plain-file" / "tarnwell";
    EXPECT_FALSE(WriteChosenScale(impossible, 2.0));
    EXPECT_FALSE(WriteChosenScale(root / "plain-file", 2.0));
    EXPECT_EQ(ReadChosenScale(impossible), std::nullopt);
    EXPECT_FALSE(WriteChosenScale(fs::path(), 2.0));
    EXPECT_EQ(ReadChosenScale(fs::path()), std::nullopt);
}

// editor.cfg is a directory here: reading yields no choice, and writing fails without removing
// that directory or leaving a temporary file beside it.
TEST_F(ScaleSettingTest, SomethingElseWhereTheFileShouldBe)
{
    fs::create_directory(File());
    EXPECT_EQ(ReadChosenScale(folder), std::nullopt);
    EXPECT_FALSE(WriteChosenScale(folder, 2.0));
    EXPECT_TRUE(fs::is_directory(File()));
    EXPECT_EQ(Entries(), std::vector<std::string>{"editor.cfg"}) << "a temporary file stayed";
#ifndef _WIN32
    // A pipe would block the reader until someone writes to it.
    fs::remove(File());
    // The directory is swapped for a FIFO of the same name. If the reader opened it and waited for
    // data, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    EXPECT_EQ(ReadChosenScale(folder), std::nullopt);
#endif
}

#ifdef _WIN32
// On Windows the folder is APPDATA plus "Tarnwell". With APPDATA unset, it is still found through
// the shell and is an absolute path.
TEST_F(ScaleSettingTest, TheUsersApplicationDataFolder)
{
    {
        // Without the variable the shell still knows the folder.
        ScopedVariable appData("APPDATA", nullptr);
        const fs::path shell = UserSettingsFolder();
        EXPECT_TRUE(shell.is_absolute()) << shell.string();
        EXPECT_EQ(shell.filename(), "Tarnwell");
    }
    // Points APPDATA into the fixture's folder so the overloads without a folder argument write
    // there.
    ScopedVariable appData("APPDATA", folder.string().c_str());
    EXPECT_EQ(UserSettingsFolder(), folder / "Tarnwell");
    ASSERT_TRUE(WriteChosenScale(2.0));
    EXPECT_TRUE(fs::exists(folder / "Tarnwell" / "editor.cfg"));
    EXPECT_EQ(ReadChosenScale(), 2.0);
}
#else
// XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; otherwise the folder is
// HOME/.config/tarnwell. An unset, empty or relative HOME gives an empty path.
TEST_F(ScaleSettingTest, TheUsersConfigurationFolder)
{
    const struct {
        const char* config;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/c", "/h", "/c/tarnwell"},
        {nullptr, "/h", "/h/.config/tarnwell"},
        {"", "/h", "/h/.config/tarnwell"},
        {"relative", "/h", "/h/.config/tarnwell"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(UserSettingsFolder(), fs::path(c.folder)) << (c.config ? c.config : "-") << " " << (c.home ? c.home : "-");
    }
    ScopedVariable config("XDG_CONFIG_HOME", folder.c_str());
    ASSERT_TRUE(WriteChosenScale(2.0));
    EXPECT_TRUE(fs::exists(folder / "tarnwell" / "editor.cfg"));
    EXPECT_EQ(ReadChosenScale(), 2.0);

    // With neither variable set, the folder is empty, so writing fails and reading gives the
    // follow-the-host choice.
    ScopedVariable noHome("HOME", nullptr);
    ScopedVariable noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_FALSE(WriteChosenScale(2.0));
    EXPECT_EQ(ReadChosenScale(), std::nullopt);
}
#endif

} // namespace
