#include "Modules/DSPGraph/Public/DSPGraphModule.h"
#include "Modules/DSPGraph/IDSPGraph.h"
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

namespace
{
// Scripts get no audio-kernel memory in this system: no block is ever the module's to free.
class DSPGraphModule final : public IDSPGraph
{
public:
    bool FreeKernelMemory(void*) override { return false; }
};
DSPGraphModule s_Module;
}

void InitializeDSPGraphModule()
{
    SetIDSPGraph(&s_Module);
    CreateAudioOutputHookManager();
}

void CleanupDSPGraphModule()
{
    DestroyAudioOutputHookManager();
    if (GetIDSPGraph() == &s_Module)
        SetIDSPGraph(nullptr);
}
