#pragma once
// The managed proxies of the engine assemblies: for each listed managed type an entry of the proxy
// registry that, at every scripting start, looks the class up silently and, when it exists, holds
// an empty array of it alive through a strong handle until the next scripting shutdown. The
// Object proxy also resolves the offset of the native-pointer field, and the GUIContent proxy the
// offsets of its text, image and tooltip fields, which the immediate-mode GUI reads.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"

// A managed field a proxy resolves: its byte offset (-1 while unresolved), the record's name and
// the field handle (null while unresolved).
struct ScriptingProxyField
{
    int32_t offset;
    const char* name;
    ScriptingFieldPtr field;
};

// The constants of one proxy: assembly file name, namespace, type name ("Outer/Inner" for a nested
// type, "Name`N" for a generic one) and the element size handed to the array creation.
struct ScriptingProxyRow
{
    const char* assembly;
    const char* nameSpace;
    const char* typeName;
    int32_t elementSize;
};

struct ScriptingProxyState
{
    ScriptingClassPtr klass = nullptr;
    ManagedGCHandle array;
};

// Every proxy, in registration order (326 of the core unit's assemblies, then 214 of the other
// modules' assemblies).
constexpr size_t kScriptingProxyCount = 540;
const ScriptingProxyRow& GetScriptingProxyRow(size_t index);
const ScriptingProxyState& GetScriptingProxyState(size_t index);
// The registered name: "::Scripting::", the namespace's parts each followed by "::", the type name
// (a nested type as outer "::" inner, a generic arity's grave accent as '_'), then "Proxy".
const char* GetScriptingProxyName(size_t index);
// What a proxy passes to the class lookup: its namespace and name, or the empty namespace and the
// inner name for a nested type.
void GetScriptingProxyLookup(const ScriptingProxyRow& row, const char*& nameSpace, const char*& name);

// The Object proxy's "m_CachedPtr" record and the GUIContent proxy's "Text", "Image" and "Tooltip"
// records, in that order.
const ScriptingProxyField& GetObjectProxyCachedPtrField();
const ScriptingProxyField* GetGUIContentProxyFields(size_t& count);
// The class the GUIStyle proxy resolved, null while unresolved.
ScriptingClassPtr GetGUIStyleProxyClass();
