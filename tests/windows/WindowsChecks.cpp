// Checks of the Windows build, run natively: the DLL's import and export tables,
// and that the DLL under Wine renders the same samples as the Linux plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Gives an empty string for an unset variable, so callers only need to test empty() to see that it
// is missing.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Collects everything the command writes to standard output; standard error is captured only when
// the command itself redirects it, as the render calls do with 2>&1.
std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // When the pipe cannot be opened, the output is empty and *status is left as the caller set
    // it.
    if (!pipe) return output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return output;
}

std::vector<std::string> ImportedDlls(const std::string& binary)
{
    std::vector<std::string> names;
    // objdump -p prints the PE headers, including the import directory; the path is wrapped in
    // single quotes so folders with spaces survive the shell.
    std::istringstream lines(RunCommand("x86_64-w64-mingw32-objdump -p '" + binary + "'"));
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        // Adding 10 skips the prefix "DLL Name: ", so "\tDLL Name: KERNEL32.dll" yields
        // "KERNEL32.dll".
        if (at != std::string::npos) names.push_back(line.substr(at + 10));
    }
    return names;
}

std::string Upper(std::string s)
{
    // Each char is cast to unsigned char before toupper, which avoids undefined behaviour for
    // bytes above 127; upper-casing makes the DLL-name comparisons case-insensitive.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

class WindowsBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        winBuild = Env("TARNWELL_WIN_BUILD");
        nativeBuild = Env("TARNWELL_NATIVE_BUILD");
        wine = Env("TARNWELL_WINE");
        // Each test in this fixture needs all three locations, so it is skipped rather than failed
        // when any one is unset.
        if (winBuild.empty() || nativeBuild.empty() || wine.empty())
            GTEST_SKIP() << "set TARNWELL_WIN_BUILD, TARNWELL_NATIVE_BUILD and TARNWELL_WINE";
    }
    std::string winBuild, nativeBuild, wine;
};

// Reads the whole file as native-endian doubles and drops any trailing bytes short of a full 8;
// for example, 20 bytes give 2 samples, and a missing file gives none.
std::vector<double> ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> samples(bytes.size() / sizeof(double));
    std::copy(bytes.data(), bytes.data() + samples.size() * sizeof(double), reinterpret_cast<char*>(samples.data()));
    return samples;
}
} // namespace

TEST_F(WindowsBuild, BinariesNeedOnlyWindowsSystemDlls)
{
    // The names are stored upper-case because each imported name passes through Upper before
    // lookup.
    const std::set<std::string> system = {"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL",  "GDI32.DLL",  "COMDLG32.DLL",
                                          "SHELL32.DLL",  "WININET.DLL", "ADVAPI32.DLL", "OLE32.DLL", "COMCTL32.DLL"};
    for (const std::string& binary : {winBuild + "/vst/Tarnwell.dll", winBuild + "/tools/render/tarnwell-render.exe"}) {
        SCOPED_TRACE(binary);
        const auto dlls = ImportedDlls(binary);
        // An empty list means objdump read nothing, and without this check the loop below would
        // pass without checking anything.
        ASSERT_FALSE(dlls.empty()) << "no import table read";
        for (const std::string& dll : dlls) EXPECT_TRUE(system.count(Upper(dll))) << dll;
    }
}

TEST_F(WindowsBuild, DllCarriesItsEditorWindow)
{
    // The editor's window, dialogs and web page come from these; their absence
    // would mean the plug-in was built without its window layer.
    std::set<std::string> imported;
    for (const std::string& dll : ImportedDlls(winBuild + "/vst/Tarnwell.dll")) imported.insert(Upper(dll));
    for (const char* needed : {"USER32.DLL", "GDI32.DLL", "COMDLG32.DLL", "SHELL32.DLL", "WININET.DLL"})
        EXPECT_TRUE(imported.count(needed)) << needed;
    // Only the ANSI forms of the window functions.
    const std::string table = RunCommand("x86_64-w64-mingw32-objdump -p '" + winBuild + "/vst/Tarnwell.dll'");
    // A plain substring search of the whole dump, so these names may appear in any section of the
    // output.
    for (const char* ansi : {"CreateWindowExA", "RegisterClassA", "DefWindowProcA", "CallWindowProcA",
                             "SetWindowLongPtrA", "GetOpenFileNameA", "ChooseColorA", "ShellExecuteA", "DrawTextA"})
        EXPECT_NE(table.find(ansi), std::string::npos) << ansi;
    for (const char* wide : {"CreateWindowExW", "RegisterClassW", "DefWindowProcW", "SetWindowLongPtrW"})
        EXPECT_EQ(table.find(wide), std::string::npos) << wide;
}

TEST_F(WindowsBuild, DllExportsBothEntryNames)
{
    const std::string table = RunCommand("x86_64-w64-mingw32-objdump -p '" + winBuild + "/vst/Tarnwell.dll'");
    // The "] " prefix matches the bracketed index that objdump prints before each exported name,
    // so "] main" cannot match inside "] VSTPluginMain".
    EXPECT_NE(table.find("] VSTPluginMain"), std::string::npos);
    EXPECT_NE(table.find("] main"), std::string::npos);
}

TEST_F(WindowsBuild, DllRendersWhatTheLinuxPluginRenders)
{
    // A few seconds of a decaying chord with a hard attack, stereo, as raw doubles.
    const std::string dir = nativeBuild + "/windows-checks";
    std::system(("mkdir -p '" + dir + "'").c_str());
    // 88200 frames, two seconds at 44100 Hz; the buffer is interleaved left and right, so it holds
    // 176400 doubles.
    const int frames = 44100 * 2;
    std::vector<double> input(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // The envelope exp(-3t) falls to about 0.0025 by the end, so the chord is heard from its
        // hard attack through most of its decay.
        const double t = i / 44100.0, env = std::exp(-3.0 * t);
        const double s = env * (0.3 * std::sin(2 * 3.141592653589793 * 82.41 * t) +
                                0.2 * std::sin(2 * 3.141592653589793 * 123.47 * t) +
                                0.1 * std::sin(2 * 3.141592653589793 * 164.81 * t));
        input[2 * i] = s;
        // The right channel is half the left, so any swapped or merged channels show up as a
        // difference.
        input[2 * i + 1] = 0.5 * s;
    }
    {
        std::ofstream out(dir + "/in.f64", std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size() * 8));
    }
    struct Setting {
        const char* name;
        const char* options;
    };
    const Setting settings[] = {{"dirty", "--preset Dirty"},
                                {"clean", "--preset Clean --param Low=0.2 --param High=0.9"},
                                {"float", "--channel dirty --param Drive=1 --param Level=0.8"}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        // The "float" setting renders without --double, while the others pass it to both
        // renderers.
        const bool useDouble = std::string(s.name) != "float";
        const std::string mode = useDouble ? " --double" : "";
        const std::string linuxOut = dir + "/linux-" + s.name + ".f64";
        const std::string windowsOut = dir + "/windows-" + s.name + ".f64";
        int status = 0;
        const std::string nativeLog =
            RunCommand("'" + nativeBuild + "/tools/render/tarnwell-render' --plugin '" + nativeBuild + "/vst/Tarnwell.so' " +
                    s.options + mode + " --raw-in '" + dir + "/in.f64' --raw-out '" + linuxOut + "' 2>&1",
                &status);
        ASSERT_EQ(status, 0) << nativeLog;
        const std::string windowsLog =
            RunCommand("'" + wine + "' '" + winBuild + "/tools/render/tarnwell-render.exe' --plugin 'Z:" + winBuild +
                    "/vst/Tarnwell.dll' " + s.options + mode + " --raw-in 'Z:" + dir + "/in.f64' --raw-out 'Z:" +
                    windowsOut + "' 2>&1",
                &status);
        ASSERT_EQ(status, 0) << windowsLog;
        const auto a = ReadRaw(linuxOut), b = ReadRaw(windowsOut);
        // Each output must hold exactly as many doubles as the input, one per channel per frame.
        ASSERT_EQ(a.size(), input.size());
        ASSERT_EQ(b.size(), a.size());
        double peak = 0.0, worst = 0.0;
        for (double v : a) peak = std::max(peak, std::fabs(v));
        // A silent output would make the relative comparison below meaningless, so the peak must
        // exceed 1e-3.
        ASSERT_GT(peak, 1e-3);
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
        // The bound is relative to the peak; a peak of 0.5, for example, allows differences up to
        // 5e-10.
        EXPECT_LE(worst / peak, 1e-9) << "largest difference " << worst << " against peak " << peak;
    }
}
