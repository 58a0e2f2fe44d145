#pragma once
#include "Vst2Abi.h"

#ifdef _WIN32
#define TARNWELL_EXPORT __declspec(dllexport)
#else
#define TARNWELL_EXPORT __attribute__((visibility("default")))
#endif

class IVstEffect;

// Builds the concrete plug-in; defined by the plug-in class.
IVstEffect* CreatePluginInstance(audioMasterCallback hostCallback);

extern "C" TARNWELL_EXPORT AEffect* VSTPluginMain(audioMasterCallback hostCallback);

// What the entry point does for any plug-in class: construct it under the
// process-wide construction lock, give it at least one preset and at least one
// program in the record, and hand out the record (null when construction failed).
using PluginFactory = IVstEffect* (*)(audioMasterCallback);
AEffect* CreateEffectRecord(PluginFactory factory, audioMasterCallback hostCallback);
