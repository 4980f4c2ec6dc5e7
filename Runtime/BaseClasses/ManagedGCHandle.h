#pragma once
// The record through which native objects keep their managed counterparts: a runtime handle
// and its kind. Strong handles pin their target, so the object pointer kept beside them stays
// valid while the collector moves other objects; weak handles keep no pointer.
//
// The header names no runtime type beyond the opaque handles, so the object model embeds the
// record without linking the managed runtime. The operations are defined by the scripting
// library; code below it reaches them through ObjectScriptingHooks.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

enum ManagedGCHandleKind : int32_t
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2,
};

struct ManagedGCHandle
{
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    uint64_t m_Handle = kEmpty; // a 32-bit runtime handle, or kEmpty
    int32_t m_Kind = kGCHandleNone;
    ScriptingObjectPtr m_Object = nullptr; // kept for strong handles only

    // Stores the kind first; a null object leaves the record without a handle.
    void Acquire(ScriptingObjectPtr object, int32_t kind);
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kGCHandleStrong); }
    // Frees the runtime handle; the object field is left as it was.
    void Release();

    bool HasTarget() const { return m_Handle != kEmpty; }
    // Strong: the kept object. Otherwise null without a handle, else the runtime's target
    // (null once a weak target was collected).
    ScriptingObjectPtr Resolve() const;
};
static_assert(sizeof(ManagedGCHandle) == 24, "the record is {64-bit handle slot, int32 kind, object pointer}");
