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
