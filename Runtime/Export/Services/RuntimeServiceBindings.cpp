/*
 * Answers script calls for engine services that share no state with one another. The
 * player-connection calls report that nothing is connected, and those given a message ID convert
 * it to a native string and drop it. Batched jobs are passed to the global batcher, and a free is
 * routed by allocator kind to the memory label or module that takes the block back.
 */
#include "Runtime/Export/Services/RuntimeServiceBindings.h"

#include "Modules/DSPGraph/IDSPGraph.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

namespace
{
// The managed allocator kinds whose blocks a free reaches.
enum ManagedAllocator : int32_t
{
    // These values arrive as the allocator argument of UnsafeUtility_Free, so renumbering one
    // changes where a script's block is returned.
    kAllocatorTempJob = 3,
    kAllocatorPersistent = 4,
    kAllocatorAudioKernel = 5,
};

// The message ID and data are taken as a connected player would take them, then dropped.
void TakeMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data)
{
    // The converted string is a temporary, destroyed at the end of this statement.
    StringArgumentMarshal(messageId).ToCoreString();
    (void)data;
}
}

bool PlayerConnectionInternal_IsConnected()
{
    return false;
}

void PlayerConnectionInternal_Initialize() {}

void PlayerConnectionInternal_RegisterInternal(ScriptingStringPtr messageId)
{
    TakeMessage(messageId, nullptr);
}

void PlayerConnectionInternal_UnregisterInternal(ScriptingStringPtr messageId)
{
    TakeMessage(messageId, nullptr);
}

void PlayerConnectionInternal_SendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t)
{
    TakeMessage(messageId, data);
}

bool PlayerConnectionInternal_TrySendMessage(ScriptingStringPtr messageId, ScriptingArrayPtr data, int32_t)
{
    TakeMessage(messageId, data);
    // Tells the script that the message was not sent.
    return false;
}

void PlayerConnectionInternal_PollInternal() {}

void PlayerConnectionInternal_DisconnectAll() {}

void JobHandle_ScheduleBatchedJobs()
{
    // Without a batcher there is nothing to flush, and the call returns quietly.
    if (JobBatcher* batcher = GetGlobalJobBatcher())
        batcher->ScheduleBatchedJobs();
}

// The caller passes a block of that allocator, once; other allocators own nothing freed here.
void UnsafeUtility_Free(void* memory, int32_t allocator)
{
    switch (allocator)
    {
        case kAllocatorTempJob: VZ_FREE(kMemTempJobAlloc, memory); break;
        case kAllocatorPersistent: VZ_FREE(kMemNativeArray, memory); break;
        case kAllocatorAudioKernel:
            // The DSPGraph module takes these blocks back itself. If it refuses, the script gets
            // an exception; if it is not loaded, the block stays allocated and an error is logged.
            if (IDSPGraph* module = GetIDSPGraph())
            {
                if (!module->FreeKernelMemory(memory))
                    RaiseInvalidOperationException("Invalid context for freeing audio kernel memory");
            }
            else
            {
                ErrorString("DSPGraph module is no longer loaded");
            }
            break;
        default: break;
    }
}
