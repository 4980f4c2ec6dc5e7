#pragma once
// What the engine needs of the audio graph module: freeing the kernel memory it handed to managed
// code. The module installs its IDSPGraph with SetIDSPGraph (Runtime/BaseClasses/ModuleInterfaces.h);
// without it there is no audio-kernel memory to free.
class IDSPGraph
{
public:
    virtual ~IDSPGraph() = default;

    // Frees the block when it is the module's kernel memory of the calling context; false (and
    // nothing freed) when it is not.
    virtual bool FreeKernelMemory(void* block) = 0;
};
