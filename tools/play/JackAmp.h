#pragma once
// The plug-in as a JACK client: one input, two outputs, processing at JACK's
// rate and period. Period and rate changes are handled as a host handles them
// (suspend, set, resume); the process callback allocates nothing, does no I/O
// and waits for no lock this program holds.
#include "PluginHost.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace play {

inline constexpr const char* kClientName = "Tarnwell";

struct Connections {
    bool automatic = true;              // false: connect nothing
    std::string input;                  // empty: the first physical capture port
    std::vector<std::string> outputs;   // empty: the first two physical playback ports
};

// What the status line shows.
struct AudioStatus {
    std::uint32_t rate = 0;
    std::uint32_t period = 0;
    std::uint64_t xruns = 0;
    std::string input;   // the ports feeding "in", or "-"
    std::string outputs; // "out_left -> ..., out_right -> ..."
    bool operator==(const AudioStatus&) const = default;
};

class JackAmp {
public:
    // Opens the client on the server (JACK_DEFAULT_SERVER or the default one); throws
    // render::Failure, saying how to start a server, when there is none.
    explicit JackAmp(render::PluginInstance& plugin);
    ~JackAmp();
    JackAmp(const JackAmp&) = delete;
    JackAmp& operator=(const JackAmp&) = delete;

    std::uint32_t Rate() const { return rate_.load(std::memory_order_acquire); }
    std::uint32_t Period() const { return period_.load(std::memory_order_acquire); }

    // Starts the plug-in at the server's rate and period. Call before Activate.
    void StartPlugin();
    // Starts processing and makes the connections; throws render::Failure for a
    // named port that cannot be connected.
    void Activate(const Connections& connections);
    // Stops processing and leaves the server. The plug-in stays started.
    void Close();

    // The server shut down or threw the client out; the reason JACK gave.
    bool ServerGone() const { return serverGone_.load(std::memory_order_acquire); }
    std::string ServerGoneReason() const;
    // Main thread only.
    AudioStatus Status() const;
    // Warnings of the connection step (no physical ports found); main thread only.
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static int OnBufferSize(jack_nframes_t frames, void* self);
    static int OnSampleRate(jack_nframes_t rate, void* self);
    static int OnXrun(void* self);
    static void OnLatency(jack_latency_callback_mode_t mode, void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);

    int Process(jack_nframes_t frames);
    // Suspends the plug-in, sets rate and period, resumes it; the process callback
    // plays silence meanwhile.
    void Reconfigure(std::uint32_t rate, std::uint32_t period);
    void Connect(const std::string& from, const std::string& to, bool named);
    std::string Links(jack_port_t* port) const;

    render::PluginInstance& plugin_;
    AEffect* effect_ = nullptr;
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* outLeft_ = nullptr;
    jack_port_t* outRight_ = nullptr;
    bool active_ = false;

    // Written by Reconfigure while the process callback stays out.
    std::atomic<std::uint32_t> rate_{0};
    std::atomic<std::uint32_t> period_{0};
    std::vector<float> silence_;        // the plug-in's unused inputs
    std::vector<float> spare_;          // its outputs beyond the two ports
    std::vector<float*> inputs_, outputs_;

    // The process callback announces itself in `processing_` before it looks at
    // `reconfiguring_`, and Reconfigure the other way round, so the two never
    // use the plug-in's set-up at once.
    std::atomic<bool> processing_{false};
    std::atomic<bool> reconfiguring_{false};
    std::mutex reconfigure_; // one reconfiguration at a time (period and rate callbacks)

    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<bool> serverGone_{false};
    char goneReason_[256] = {};
    std::vector<std::string> warnings_;
};

} // namespace play
