/*
 * Wires the host-facing plug-in to AmpModel. The constructor defines the five parameters and the
 * factory presets, seeds the model and builds the editor. Afterwards ResetAudioState and
 * ParameterChanged update the model under the effect lock, and ProcessAudio hands each block to
 * the model with the channel read fresh from its parameter.
 */
#include "TarnwellAmp.h"
#include "VstEntry.h"

#include "AmpPanel.h"
#include "IEditorWindow.h"

namespace {
constexpr int kParameterCount = TarnwellAmp::ParameterTotal;
constexpr int kVersion = 0x00010300; // 1.3.0
constexpr int kLatency = 0;
constexpr bool kTakesMidi = false;
constexpr bool kStateAsChunks = false;
constexpr bool kIsInstrument = false;
} // namespace

TarnwellAmp::TarnwellAmp(audioMasterCallback hostCallback)
    : IVstEffect(hostCallback, kParameterCount, "1-1 2-2", PresetTotal, "Tarnwell", "", "quillmark", kVersion,
                 FourCharCode('T', 'n', 'w', 'l'), FourCharCode('Q', 'm', 'r', 'k'), kLatency, kTakesMidi,
                 kStateAsChunks, kIsInstrument)
{
    static const char* const knobNames[] = {"Level", "Drive", "Low", "High"};
    // The loop relies on Level through High being 0 to 3, so i also indexes knobNames.
    for (int i = Level; i <= High; ++i) Parameter(i)->DefineContinuous(knobNames[i], 0.5, 0.0, 1.0, 0.001, "");
    IParameter* channel = Parameter(Channel);
    channel->DefineEnumerated("Channel", 1, 2);
    channel->AddValueText(0, "Clean");
    channel->AddValueText(1, "Dirty");

    AddPresetFromValues("Dirty", 0.5, 0.3, 0.5, 0.5, 1);
    AddPresetFromValues("Clean", 0.5, 0.1, 0.5, 0.5, 0);
    // Two named presets plus these 14 make up PresetTotal, 16.
    FillPresetsWithCurrent("Init", 14);

    // The host runs every ParameterChanged at open and a reset once the rate is
    // known; until then the state is seeded from the defaults.
    model.Initialise(sampleRate, Value(Level), Value(Drive));

    BuildEditor();
}

TarnwellAmp::~TarnwellAmp() = default;

void TarnwellAmp::BuildEditor()
{
    auto* editor = new IEditorWindow(this, AmpPanel::Width, AmpPanel::Height, AmpPanel::FrameRate);
    editor->SetModuleHandle(IEditorWindow::LibraryModule());
    AmpPanel::Build(*editor);
    // AttachEditor pushes every parameter's value into the editor before creating its surface, and
    // keeps it; the base destructor deletes it.
    AttachEditor(editor);
}

void TarnwellAmp::ResetAudioState()
{
    IEffectLock::Scope hold(lock);
    // The result is dropped: whether the filters were redesigned or only the noise refreshed,
    // nothing else here needs updating.
    model.Reset(sampleRate, Value(Low), Value(High));
}

void TarnwellAmp::ParameterChanged(int index)
{
    IEffectLock::Scope hold(lock);
    switch (index) {
    case Level: model.SetLevel(Value(Level)); break;
    case Drive: model.SetDrive(Value(Drive)); break;
    case Low: model.DesignLow(Value(Low)); break;
    case High: model.DesignHigh(Value(High)); break;
    default: break; // Channel is read at the start of every block
    }
}

void TarnwellAmp::ProcessAudio(double** inputs, double** outputs, int frames)
{
    // A channel value other than 0 or 1 makes Process write silence instead of running a chain.
    const int channel = TruncateToInt32(Value(Channel));
    if (frames <= 0 || !inputs || !outputs) return;
    model.Process(inputs[0], inputs[1], outputs[0], outputs[1], frames, channel);
}

IVstEffect* CreatePluginInstance(audioMasterCallback hostCallback) { return new TarnwellAmp(hostCallback); }
