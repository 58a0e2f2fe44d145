#pragma once
// tarnwell-play under test: a JACK dummy server of the test's own, the program
// run as a user runs it, a JACK client that plays a signal into it and records
// what comes back, and tarnwell-render's output for the same signal.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace playtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Starts `argv` with stdout and stderr in `log`, in the environment of the test
// plus `env` ("NAME=VALUE").
inline pid_t Spawn(const std::vector<std::string>& argv, const fs::path& log, const std::vector<std::string>& env = {})
{
    // Emptied here, not in the child: the caller may read the log at once.
    std::ofstream(log, std::ios::trunc).close();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The exit code, -signal for a signal, or nothing when the process is still
// running after `timeoutMs`.
inline std::optional<int> WaitExit(pid_t pid, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t found = waitpid(pid, &status, WNOHANG);
        if (found == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        if (found < 0) return -1; // not a child of this process (any more)
        if (Clock::now() > end) return std::nullopt;
        Sleep(10);
    }
}

// Ends a process that would not end by itself, so no test leaves one behind.
inline void Reap(pid_t pid)
{
    if (pid <= 0 || WaitExit(pid, 0)) return;
    kill(pid, SIGKILL);
    WaitExit(pid, 5000);
}

// `jackd --no-realtime -d dummy` under a name of its own, which the test and
// the programs it starts use through JACK_DEFAULT_SERVER.
// True while any JACK server process lives on this machine.
inline bool AnyJackServerRunning()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (comm >> name && (name == "jackd" || name == "jackdmp")) return true;
    }
    return false;
}

// JACK keeps a registry of its servers in shared memory, with room for a few;
// a server that was killed keeps its entry there until the registry goes. With
// no server alive every entry is stale, so the registry and the segments of
// the dead servers are removed.
inline void ClearStaleJackRegistry()
{
    if (AnyJackServerRunning()) return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("jack-", 0) == 0 || name.rfind("jack_sem.", 0) == 0 || name.rfind("jack_db-", 0) == 0)
            fs::remove_all(entry.path(), ec);
    }
}

// Once, when the test program starts: libjack maps the registry the first time
// this process talks to JACK, and must find the same one from then on.
inline const bool kStaleJackRegistryCleared = (ClearStaleJackRegistry(), true);

class JackServer {
public:
    JackServer(const fs::path& folder, int period)
    {
        static int count = 0;
        name_ = "tarnwell-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        // Synchronous (-S): the server waits for its clients instead of playing
        // on without a late one, so a busy machine delays the test but does not
        // lose its periods.
        pid_ = Spawn({"jackd", "--no-realtime", "-S", "-n", name_, "-d", "dummy", "-r", std::to_string(kRate), "-p",
                      std::to_string(period)},
                     folder / "jackd.log");
    }
    ~JackServer() { Stop(SIGTERM); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& Name() const { return name_; }
    // Ends the server, SIGKILL standing for a crash; cleans up after it.
    void Stop(int signal)
    {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        if (!WaitExit(pid_, 5000)) Reap(pid_);
        pid_ = -1;
        // A killed server leaves its shared memory and sockets; they carry its name.
        std::error_code ec;
        for (const fs::path& dir : {fs::path("/dev/shm"), fs::path("/tmp/jack-" + std::to_string(getuid()))}) {
            for (const auto& entry : fs::directory_iterator(dir, ec))
                if (Contains(entry.path().filename().string(), name_)) fs::remove_all(entry.path(), ec);
        }
    }

private:
    std::string name_;
    pid_t pid_ = -1;
};

// A JACK client "tester": "out" plays a signal, "in_left" and "in_right" record.
// Playing starts at the beginning of a period, as a guitar's note would not, so
// that the recording can be lined up with a render.
class Tester {
public:
    Tester()
    {
        // JACK's complaints while the server is starting are expected.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        // The server may take a moment to accept clients.
        for (int attempt = 0; attempt < 100 && !client_; ++attempt) {
            if (attempt) Sleep(50);
            client_ = jack_client_open("tester", JackNoStartServer, nullptr);
        }
        if (!client_) return;
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        in_[0] = jack_port_register(client_, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in_[1] = jack_port_register(client_, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, OnProcess, this);
        jack_set_xrun_callback(client_, OnXrun, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~Tester()
    {
        if (client_) jack_client_close(client_);
    }
    Tester(const Tester&) = delete;
    Tester& operator=(const Tester&) = delete;

    bool Ready() const { return client_ != nullptr; }
    std::uint32_t Period() const { return jack_get_buffer_size(client_); }

    // True once Tarnwell's ports are connected to the tester's, as the options
    // "--input tester:out --output tester:in_left,tester:in_right" ask.
    bool WaitConnected(int timeoutMs) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (jack_port_connected(out_) == 1 && jack_port_connected(in_[0]) == 1 && jack_port_connected(in_[1]) == 1)
                return true;
            Sleep(20);
        }
        return false;
    }

    struct Recording {
        std::vector<std::vector<float>> channels; // empty when it did not finish in time
        // JACK reported an xrun meanwhile: periods may have been dropped or repeated.
        bool xrun = false;
    };
    // Plays `signal` and records `frames` frames of both inputs from the same
    // period on.
    Recording Record(const std::vector<float>& signal, std::size_t frames)
    {
        const std::uint64_t xrunsBefore = xruns_.load();
        Recording recording{RecordOnce(signal, frames)};
        Sleep(50); // an xrun is reported after the period it spoilt
        recording.xrun = xruns_.load() != xrunsBefore;
        return recording;
    }

private:
    std::vector<std::vector<float>> RecordOnce(const std::vector<float>& signal, std::size_t frames)
    {
        signal_ = signal;
        recorded_.assign(2, std::vector<float>(frames, 0.0f));
        position_ = 0;
        state_.store(kArmed);
        const auto end = Clock::now() + std::chrono::milliseconds(10000);
        while (state_.load() != kDone) {
            if (Clock::now() > end) {
                state_.store(kIdle);
                Sleep(100);
                return {};
            }
            Sleep(10);
        }
        state_.store(kIdle);
        return recorded_;
    }

    enum { kIdle, kArmed, kDone };

    static int OnXrun(void* arg)
    {
        static_cast<Tester*>(arg)->xruns_.fetch_add(1);
        return 0;
    }

    static int OnProcess(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Tester*>(arg);
        auto* out = static_cast<float*>(jack_port_get_buffer(self->out_, frames));
        std::memset(out, 0, frames * sizeof(float));
        if (self->state_.load() != kArmed) return 0;
        for (int c = 0; c < 2; ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_[c], frames));
            for (jack_nframes_t i = 0; i < frames && self->position_ + i < self->recorded_[c].size(); ++i)
                self->recorded_[c][self->position_ + i] = in[i];
        }
        for (jack_nframes_t i = 0; i < frames && self->position_ + i < self->signal_.size(); ++i)
            out[i] = self->signal_[self->position_ + i];
        self->position_ += frames;
        if (self->position_ >= self->recorded_[0].size()) self->state_.store(kDone);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_[2] = {};
    std::vector<float> signal_;
    std::vector<std::vector<float>> recorded_;
    std::size_t position_ = 0;
    std::atomic<int> state_{kIdle};
    std::atomic<std::uint64_t> xruns_{0};
};

// tarnwell-play running, its stderr in a file, its settings in the test's folder.
class PlayProgram {
public:
    PlayProgram(const fs::path& folder, const std::vector<std::string>& args) : log_(folder / "play.log")
    {
        std::vector<std::string> argv = {TARNWELL_PLAY};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = Spawn(argv, log_, {"XDG_CONFIG_HOME=" + (folder / "config").string()});
    }
    ~PlayProgram()
    {
        if (!exited_) Reap(pid_);
    }
    PlayProgram(const PlayProgram&) = delete;
    PlayProgram& operator=(const PlayProgram&) = delete;

    std::string Log() const { return Slurp(log_); }
    bool WaitForLog(const std::string& text, int timeoutMs) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Contains(Log(), text)) {
            if (Clock::now() > end || exited_) return false;
            Sleep(20);
        }
        return true;
    }
    // The exit code after SIGTERM, or nothing when it does not end in time.
    std::optional<int> Terminate()
    {
        kill(pid_, SIGTERM);
        return Exit(5000);
    }
    std::optional<int> Exit(int timeoutMs)
    {
        const std::optional<int> code = WaitExit(pid_, timeoutMs);
        if (code) exited_ = true;
        return code;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The settings file of a run whose XDG_CONFIG_HOME was folder/config.
inline fs::path StatePath(const fs::path& folder) { return folder / "config" / "tarnwell" / "tarnwell-play.state"; }

// A parameter's real value in a saved state: the file's 24-byte header, then the
// plug-in's chunk ("tffp", version, one double per parameter).
inline std::optional<double> SavedValue(const fs::path& folder, int index)
{
    const std::string bytes = Slurp(StatePath(folder));
    const std::size_t at = 24 + 8 + 8 * static_cast<std::size_t>(index);
    if (bytes.size() < at + 8) return std::nullopt;
    double value = 0.0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A plucked low E and an A above it, with harmonics and a decay, at the levels
// of a guitar's pickup, after `lead` frames of silence.
inline std::vector<float> GuitarSignal(std::size_t lead, std::size_t frames)
{
    std::vector<float> signal(lead + frames, 0.0f);
    const double notes[] = {82.41, 110.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t half = frames / 2;
        const double f = notes[i < half ? 0 : 1];
        const double t = static_cast<double>(i < half ? i : i - half) / kRate;
        double v = 0.0;
        // Each harmonic starts off its zero crossing, as a plucked string does: the
        // notes' first sample is not silent.
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2.0 * M_PI * f * h * t + 0.5 * h) / (h * h) * std::exp(-t * (2.0 + h));
        signal[lead + i] = static_cast<float>(0.3 * v);
    }
    return signal;
}

// tarnwell-render's output (left channel) for `signal`, processed in blocks of
// `block` frames with the settings in `args`.
inline std::vector<float> Render(const fs::path& folder, const std::vector<float>& signal, int block,
                                 const std::string& args)
{
    const fs::path in = folder / "render-in.f64", out = folder / "render-out.f64";
    {
        std::vector<double> interleaved;
        for (float s : signal) {
            interleaved.push_back(s);
            interleaved.push_back(0.0);
        }
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(interleaved.data()),
                   static_cast<std::streamsize>(interleaved.size() * sizeof(double)));
    }
    const std::string command = std::string("'") + TARNWELL_RENDER + "' -q --rate " + std::to_string(kRate) +
                                " --block " + std::to_string(block) + " " + args + " --raw-in '" + in.string() +
                                "' --raw-out '" + out.string() + "' 2>'" + (folder / "render.log").string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = Slurp(out);
    std::vector<float> left;
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        double v = 0.0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        left.push_back(static_cast<float>(v));
    }
    return left;
}

// The delay, in whole periods up to `most`, at which `recorded` holds `rendered`
// from frame `from` on, sample for sample; or, when none does, a description of
// the closest.
struct Alignment {
    std::optional<std::size_t> delay;
    std::string problem;
};
inline Alignment Align(const std::vector<float>& recorded, const std::vector<float>& rendered, std::size_t from,
                       std::size_t period, std::size_t most)
{
    Alignment result;
    std::size_t fewest = SIZE_MAX;
    for (std::size_t delay = 0; delay <= most * period; delay += period) {
        std::size_t differing = 0, first = 0;
        for (std::size_t i = from; i < rendered.size(); ++i) {
            const std::size_t at = i + delay;
            if (at >= recorded.size() || recorded[at] != rendered[i]) {
                if (differing++ == 0) first = i;
            }
        }
        if (differing == 0) {
            result.delay = delay;
            return result;
        }
        if (differing < fewest) {
            fewest = differing;
            char text[200];
            std::snprintf(text, sizeof text, "closest at a delay of %zu: %zu of %zu samples differ, first at %zu (%.9g, not %.9g)",
                          delay, differing, rendered.size() - from, first,
                          first + delay < recorded.size() ? recorded[first + delay] : 0.0f, rendered[first]);
            result.problem = text;
        }
    }
    return result;
}

inline double RmsDb(const std::vector<float>& v)
{
    double sum = 0.0;
    for (float s : v) sum += static_cast<double>(s) * s;
    return 10.0 * std::log10(sum / static_cast<double>(v.size()) + 1e-30);
}

// A fresh folder per test, removed when the test passes.
class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& c : name)
            if (c == '/') c = '-';
        folder_ = fs::temp_directory_path() / ("tarnwell-play-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(folder_);
    }

    fs::path folder_;
};

} // namespace playtest
