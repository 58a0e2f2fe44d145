/*
 * Runs the plug-in as a JACK client. The constructor opens the client and registers one input and
 * two output ports. StartPlugin starts the plug-in at the server's rate and period through
 * Reconfigure. Activate installs the callbacks, activates the client and wires the ports to named
 * or first physical ones. JACK's process thread then calls Process once per period, which hands
 * the port buffers to processReplacing. Buffer-size and sample-rate callbacks go through
 * Reconfigure, kept apart from Process by the processing_/reconfiguring_ pair. Close leaves the
 * server, and Status reads rate, xruns and live connections for the status line.
 */
#include "JackAmp.h"

#include "Failure.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace play {
namespace {

// Quiet swallows JACK's messages while the client opens; JackError prints the ones that come after
// it, with the program's prefix.
void Quiet(const char*) {}
void JackError(const char* message) { std::fprintf(stderr, "tarnwell-play: JACK: %s\n", message); }

// Returns the physical audio port at position `which` among those with the given flag, or an empty
// string when there are fewer. The flag is the port's own direction, so capture sources are
// JackPortIsOutput and playback sinks JackPortIsInput. For example, which 1 over
// {system:playback_1, system:playback_2} gives system:playback_2.
std::string FirstPhysical(jack_client_t* client, unsigned long direction, std::size_t which)
{
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | direction);
    std::string name;
    if (ports) {
        for (std::size_t i = 0; ports[i]; ++i)
            if (i == which) name = ports[i];
        // The array JACK returns belongs to the caller and goes back through jack_free.
        jack_free(ports);
    }
    return name;
}

} // namespace

// effect_ caches the plug-in's AEffect record, which Reconfigure, Process and OnLatency use
// directly.
JackAmp::JackAmp(render::PluginInstance& plugin) : plugin_(plugin), effect_(plugin.Record())
{
    // JACK's own complaints about a missing server would bury the advice below.
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    jack_status_t status{};
    // With JackNoStartServer a missing server fails here instead of being started; the throw below
    // then names JACK_DEFAULT_SERVER when it is set.
    client_ = jack_client_open(kClientName, JackNoStartServer, &status);
    jack_set_error_function(JackError);
    if (!client_) {
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        throw render::Failure(
            std::string("no JACK server is running") + (server && *server ? " under the name '" + std::string(server) + "'" : "") +
            ". Start one first, for example\n"
            "    jackd -d alsa -d hw:0 -r 48000 -p 128\n"
            "(or with QjackCtl), or run under PipeWire's JACK support (pw-jack tarnwell-play, or the\n"
            "pipewire-jack package), then start tarnwell-play again.");
    }
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    outLeft_ = jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outRight_ = jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // The client is closed here by hand, because a constructor that throws runs no destructor.
    if (!in_ || !outLeft_ || !outRight_) {
        jack_client_close(client_);
        client_ = nullptr;
        throw render::Failure("the JACK server refused the client's ports");
    }
}

JackAmp::~JackAmp() { Close(); }

void JackAmp::StartPlugin()
{
    // JACK ports carry 32-bit floats, so the single-precision entry point is required.
    if (!plugin_.Record()->processReplacing)
        throw render::Failure("the plug-in cannot process single precision, which JACK delivers");
    // rate_ and period_ start at 0, so this first call passes the early return for any real rate
    // and period and starts the plug-in.
    Reconfigure(jack_get_sample_rate(client_), jack_get_buffer_size(client_));
}

void JackAmp::Activate(const Connections& connections)
{
    // Every callback gets `this`, so the object must outlive the active client; all are installed
    // before jack_activate.
    jack_set_process_callback(client_, OnProcess, this);
    jack_set_buffer_size_callback(client_, OnBufferSize, this);
    jack_set_sample_rate_callback(client_, OnSampleRate, this);
    jack_set_xrun_callback(client_, OnXrun, this);
    jack_set_latency_callback(client_, OnLatency, this);
    jack_on_info_shutdown(client_, OnShutdown, this);
    if (jack_activate(client_) != 0) throw render::Failure("the JACK server would not start the client");
    // active_ tells Close whether there is anything to deactivate.
    active_ = true;
    if (!connections.automatic) return;

    const std::string self = jack_get_client_name(client_);
    const bool inputNamed = !connections.input.empty();
    // A port named with --input is used as given; otherwise the first physical capture port. The
    // flag passed to Connect decides whether a failure throws (named) or only warns (chosen here).
    const std::string source = inputNamed ? connections.input : FirstPhysical(client_, JackPortIsOutput, 0);
    if (!source.empty()) Connect(source, self + ":in", inputNamed);
    else warnings_.push_back("no physical capture port to take the guitar from; connect " + self + ":in yourself");

    const bool outputsNamed = !connections.outputs.empty();
    std::vector<std::string> sinks = connections.outputs;
    // Without named outputs, up to two physical playback ports are gathered; a device with only
    // one yields out_left alone.
    if (!outputsNamed)
        for (std::size_t i = 0; i < 2; ++i)
            if (std::string port = FirstPhysical(client_, JackPortIsInput, i); !port.empty()) sinks.push_back(port);
    const char* outs[] = {"out_left", "out_right"};
    // sinks[i] pairs with outs[i], so a single port receives only out_left.
    for (std::size_t i = 0; i < sinks.size(); ++i) Connect(self + ":" + outs[i], sinks[i], outputsNamed);
    if (sinks.empty()) warnings_.push_back("no physical playback port to play to; connect " + self + "'s outputs yourself");
}

void JackAmp::Connect(const std::string& from, const std::string& to, bool named)
{
    // EEXIST means the two ports are already connected, which counts as success.
    const int result = jack_connect(client_, from.c_str(), to.c_str());
    if (result == 0 || result == EEXIST) return;
    // Picks the side to check for the hint: if `from` exists the check falls on `to`, otherwise on
    // `from`. When both ports exist, the message carries no hint.
    const std::string other = jack_port_by_name(client_, from.c_str()) ? to : from;
    const std::string why = jack_port_by_name(client_, other.c_str()) ? "" : " (no such port; jack_lsp lists them)";
    const std::string message = "cannot connect " + from + " to " + to + why;
    if (named) throw render::Failure(message);
    warnings_.push_back(message);
}

void JackAmp::Close()
{
    // A null client_ marks Close as done, so the destructor's call after an explicit one does
    // nothing.
    if (!client_) return;
    // After a shutdown the server is gone: deactivating would only wait for it.
    if (active_ && !ServerGone()) jack_deactivate(client_);
    active_ = false;
    jack_client_close(client_);
    client_ = nullptr;
}

std::string JackAmp::ServerGoneReason() const
{
    // OnShutdown fills goneReason_ before its release store of serverGone_, so after the acquire
    // in ServerGone the text is complete.
    return ServerGone() ? std::string(goneReason_) : std::string();
}

std::string JackAmp::Links(jack_port_t* port) const
{
    std::string text;
    if (const char** links = jack_port_get_connections(port)) {
        for (std::size_t i = 0; links[i]; ++i) text += (i ? ", " : "") + std::string(links[i]);
        jack_free(links);
    }
    return text.empty() ? "-" : text;
}

AudioStatus JackAmp::Status() const
{
    AudioStatus status;
    status.rate = Rate();
    status.period = Period();
    status.xruns = xruns_.load(std::memory_order_relaxed);
    // Connections are asked only of a live server; otherwise input and outputs stay empty.
    if (client_ && !ServerGone()) {
        status.input = Links(in_);
        status.outputs = "out_left -> " + Links(outLeft_) + ", out_right -> " + Links(outRight_);
    }
    return status;
}

// Callers are StartPlugin and the buffer-size and sample-rate callbacks, and the mutex runs them
// one at a time. An unchanged pair returns at once. Otherwise it raises reconfiguring_ and waits
// in 100 µs steps for any process call in flight. It then restarts the plug-in, rebuilds the
// channel pointer arrays, publishes rate and period, and lowers the flag.
void JackAmp::Reconfigure(std::uint32_t rate, std::uint32_t period)
{
    std::lock_guard hold(reconfigure_);
    if (rate == rate_.load() && period == period_.load()) return;
    // Raised before processing_ is read. A process call starting afterwards sees the flag and
    // plays silence, and one already running clears processing_ when it ends.
    reconfiguring_.store(true);
    while (processing_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));

    plugin_.Stop();
    plugin_.Start(rate, static_cast<int>(period), false);
    // At least two inputs and outputs, as the plug-in may touch a second channel
    // whatever it declares; every input but the guitar's is silent.
    const auto ins = static_cast<std::size_t>(std::max(effect_->numInputs, 2));
    // For example, a mono plug-in with numInputs 1 and numOutputs 1 still gets two input slots,
    // both pointing at silence_ until Process puts the guitar in slot 0. It also gets two output
    // slots, which take the port buffers.
    const auto outs = static_cast<std::size_t>(std::max(effect_->numOutputs, 2));
    silence_.assign(period, 0.0f);
    // Outputs 2 and up get their own period-long slice of spare_ at offset i*period; the first two
    // slices stay unused. With 4 outputs and period 128, spare_ holds 512 floats and outputs 2 and
    // 3 start at 256 and 384.
    spare_.assign(static_cast<std::size_t>(period) * outs, 0.0f);
    inputs_.assign(ins, silence_.data());
    outputs_.resize(outs);
    for (std::size_t i = 2; i < outs; ++i) outputs_[i] = spare_.data() + i * period;
    // Release stores before the flag drops, paired with the acquire loads in Rate and Period.
    rate_.store(rate, std::memory_order_release);
    period_.store(period, std::memory_order_release);

    reconfiguring_.store(false);
}

int JackAmp::Process(jack_nframes_t frames)
{
    auto* in = static_cast<float*>(jack_port_get_buffer(in_, frames));
    auto* left = static_cast<float*>(jack_port_get_buffer(outLeft_, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(outRight_, frames));
    // Set before reconfiguring_ is read, mirroring Reconfigure's order, so the two never both go
    // ahead.
    processing_.store(true);
    // Silence while reconfiguring, or when JACK delivers more frames than the arrays were sized
    // for, e.g. 256 frames before the buffer-size callback has raised period_ from 128.
    if (reconfiguring_.load() || frames > period_.load(std::memory_order_relaxed)) {
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
    } else {
        // Only slot 0 of the inputs and slots 0 and 1 of the outputs change each period; the rest
        // keep what Reconfigure set.
        inputs_[0] = in;
        outputs_[0] = left;
        outputs_[1] = right;
        effect_->processReplacing(effect_, inputs_.data(), outputs_.data(), static_cast<VstInt32>(frames));
        // A mono plug-in feeds both sides.
        if (effect_->numOutputs < 2) std::memcpy(right, left, frames * sizeof(float));
    }
    processing_.store(false);
    return 0;
}

int JackAmp::OnProcess(jack_nframes_t frames, void* self) { return static_cast<JackAmp*>(self)->Process(frames); }

int JackAmp::OnBufferSize(jack_nframes_t frames, void* self)
{
    auto* amp = static_cast<JackAmp*>(self);
    // Only the period changes here; OnSampleRate below keeps the period and changes the rate.
    amp->Reconfigure(amp->Rate(), frames);
    return 0;
}

int JackAmp::OnSampleRate(jack_nframes_t rate, void* self)
{
    auto* amp = static_cast<JackAmp*>(self);
    amp->Reconfigure(rate, amp->Period());
    return 0;
}

int JackAmp::OnXrun(void* self)
{
    static_cast<JackAmp*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackAmp::OnLatency(jack_latency_callback_mode_t mode, void* self)
{
    auto* amp = static_cast<JackAmp*>(self);
    // What the plug-in reports it delays the signal by, on top of what comes in.
    const auto delay = static_cast<jack_nframes_t>(std::max(amp->effect_->initialDelay, 0));
    jack_latency_range_t range{};
    // Capture latency runs forward: the input's range plus the plug-in's delay goes to both
    // outputs. Playback latency runs backward: the widest range over both outputs plus the delay
    // goes to the input. For example, outputs at 128..128 and 256..256 with delay 64 give the
    // input 192..320.
    if (mode == JackCaptureLatency) {
        jack_port_get_latency_range(amp->in_, JackCaptureLatency, &range);
        range.min += delay;
        range.max += delay;
        jack_port_set_latency_range(amp->outLeft_, JackCaptureLatency, &range);
        jack_port_set_latency_range(amp->outRight_, JackCaptureLatency, &range);
    } else {
        jack_latency_range_t left{}, right{};
        jack_port_get_latency_range(amp->outLeft_, JackPlaybackLatency, &left);
        jack_port_get_latency_range(amp->outRight_, JackPlaybackLatency, &right);
        range.min = std::min(left.min, right.min) + delay;
        range.max = std::max(left.max, right.max) + delay;
        jack_port_set_latency_range(amp->in_, JackPlaybackLatency, &range);
    }
}

void JackAmp::OnShutdown(jack_status_t, const char* reason, void* self)
{
    auto* amp = static_cast<JackAmp*>(self);
    // Copying at most size-1 bytes into the zero-filled buffer keeps its last byte as the
    // terminator, so a longer reason is cut at 255 characters.
    if (reason) std::strncpy(amp->goneReason_, reason, sizeof amp->goneReason_ - 1);
    amp->serverGone_.store(true, std::memory_order_release);
}

} // namespace play
