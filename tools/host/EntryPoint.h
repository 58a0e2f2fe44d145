#pragma once
#include "Vst2Abi.h"

namespace vsthost {

// The plug-in's exported VSTPluginMain (or its older name main).
using EntryProc = AEffect* (*)(audioMasterCallback hostCallback);

} // namespace vsthost
