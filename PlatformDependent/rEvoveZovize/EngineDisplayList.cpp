// The entry layer's display table: up to eight connected displays, each in a slot that stays its
// own until the display goes (a freed slot is reused, the others never shift).
#include <algorithm>
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"

namespace
{
// The count covers every slot used so far, freed ones included; a null handle marks a freed slot.
// It falls only on a reset.
struct DisplayTable
{
    int count = 0;
    EngineDisplayInfo entries[kEngineMaxDisplays] = {};
};
DisplayTable s_Displays;
void (*s_SizeQuery)(const void*, int32_t*, int32_t*) = nullptr;

bool Contains(const void* const* handles, int count, const void* handle)
{
    return std::find(handles, handles + count, handle) != handles + count;
}

// Returns the lowest matching slot or -1. Asked for null, it finds the first freed slot.
int FindEntry(const void* handle)
{
    for (int i = 0; i < s_Displays.count; ++i)
        if (s_Displays.entries[i].handle == handle)
            return i;
    return -1;
}

void InvokeDisplayMethod(CoreScriptingSlot slot, ScriptingArrayPtr argument)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(slot);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    if (argument != nullptr)
        invocation.AddArray(argument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
}

// Departed displays are cleared before new ones are placed, so a newcomer can take a slot freed in
// the same call: with A, B, C in the table, the list A, C, D gives A, D, C.
void EngineUpdateDisplayList(const void* const* handles, int count)
{
    for (int i = 0; i < s_Displays.count; ++i)
        if (!Contains(handles, count, s_Displays.entries[i].handle))
            s_Displays.entries[i].handle = nullptr;
    for (int given = 0; given < count; ++given)
    {
        const void* handle = handles[given];
        // Null would be mistaken for a free slot, and a handle already in the table, or given
        // twice, keeps its one slot.
        if (handle == nullptr || FindEntry(handle) >= 0)
            continue;
        // Freed slots are filled before the table grows. When all slots are taken the handle is
        // dropped silently.
        const int free = FindEntry(nullptr);
        if (free >= 0)
            s_Displays.entries[free].handle = handle;
        else if (s_Displays.count < kEngineMaxDisplays)
            s_Displays.entries[s_Displays.count++].handle = handle;
    }
    // Displays that stayed may have changed size too, so every size is asked again.
    for (int i = 0; i < s_Displays.count; ++i)
        s_Displays.entries[i].sizeKnown = false;
    QueueShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated);
}

void EngineRecreateDisplayList()
{
    // Without the scripting manager's classes there is no managed list to hand the table to.
    ScriptingClassPtr intPtr = IsScriptingRuntimeInitialized() ? GetCommonScriptingClasses().intPtr : nullptr;
    if (intPtr == nullptr)
        return;
    // Freed slots are handed over as zero, which keeps the managed indices equal to the native
    // ones.
    ScriptingArrayPtr array = ScriptingArrayNew(intPtr, sizeof(intptr_t), s_Displays.count);
    if (array == nullptr)
        return;
    for (int i = 0; i < s_Displays.count; ++i)
        *static_cast<intptr_t*>(ScriptingArrayElementAddress(array, i, sizeof(intptr_t))) = reinterpret_cast<intptr_t>(s_Displays.entries[i].handle);
    InvokeDisplayMethod(kCore_Display_RecreateDisplayList, array);
}

void EngineRefreshDisplaysForScripts()
{
    // The managed list is rebuilt first, so handlers of the event see the new displays.
    EngineRecreateDisplayList();
    InvokeDisplayMethod(kCore_Display_FireDisplaysUpdated, nullptr);
}

void EngineInvalidateDisplaySize(const void* handle)
{
    // Null is turned away here because FindEntry would match it to a freed slot.
    const int entry = handle != nullptr ? FindEntry(handle) : -1;
    if (entry >= 0)
        s_Displays.entries[entry].sizeKnown = false;
}

int32_t EngineRelativeMouseAt(int32_t, int32_t, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}

// The pointer leads into the table itself, so what it shows changes with later updates.
const EngineDisplayInfo* GetDisplayInfo(int index)
{
    if (index < 0 || index >= s_Displays.count || s_Displays.entries[index].handle == nullptr)
        return nullptr;
    EngineDisplayInfo& entry = s_Displays.entries[index];
    if (!entry.sizeKnown)
    {
        // Marked known even with no query installed: the size then stays 0 by 0 until it is
        // invalidated or the list is updated.
        entry.sizeKnown = true;
        entry.renderingWidth = 0;
        entry.renderingHeight = 0;
        if (s_SizeQuery != nullptr)
            s_SizeQuery(entry.handle, &entry.renderingWidth, &entry.renderingHeight);
    }
    return &entry;
}

bool IsMainDisplay(int index)
{
    return index == 0;
}

int GetEngineDisplayCount()
{
    return s_Displays.count;
}

void SetEngineDisplaySizeQuery(void (*query)(const void*, int32_t*, int32_t*))
{
    s_SizeQuery = query;
}

// The size query stays installed.
void ResetEngineDisplayList()
{
    s_Displays = DisplayTable();
}
