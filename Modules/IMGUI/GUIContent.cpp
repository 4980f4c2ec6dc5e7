/*
 * Copies a managed content object into native strings and an instance ID, reading its fields at
 * the offsets the scripting proxy reports. Each call takes the next slot of a static ring, so a
 * returned reference is overwritten by the fourth call after it.
 */
#include "Modules/IMGUI/GUIContent.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingProxies.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
GUIContent s_Ring[4];
size_t s_Next = 0;

// The managed reference stored at a field offset of the object; null for an unresolved field.
template<typename T>
T FieldAt(ScriptingObjectPtr object, const ScriptingProxyField& field)
{
    return field.offset < 0 ? nullptr : *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field.offset);
}

// The length is passed on with the characters, so zero characters inside the string survive the
// copy.
void AssignText(std::u16string& out, ScriptingStringPtr string)
{
    const uint16_t* chars = string != nullptr ? ScriptingStringChars(string) : nullptr;
    if (chars == nullptr)
        out.clear();
    else
        out.assign(reinterpret_cast<const char16_t*>(chars), size_t(ScriptingStringLength(string)));
}
}

GUIContent& GUIContentFromManaged(ScriptingObjectPtr managed)
{
    GUIContent& content = s_Ring[s_Next];
    s_Next = (s_Next + 1) % 4;
    if (managed == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        content.text.clear();
        content.tooltip.clear();
        content.image = kInstanceIDNone;
        return content;
    }
    size_t count = 0;
    // Fields come in the order text, image, tooltip; count guards each index, so a shorter table
    // leaves the rest empty.
    const ScriptingProxyField* fields = GetGUIContentProxyFields(count);
    AssignText(content.text, count > 0 ? FieldAt<ScriptingStringPtr>(managed, fields[0]) : nullptr);
    ScriptingObjectPtr image = count > 1 ? FieldAt<ScriptingObjectPtr>(managed, fields[1]) : nullptr;
    // A managed image without a native object counts as no image.
    Object* native = image != nullptr ? ScriptingObjectGetCachedPtr<Object>(image) : nullptr;
    content.image = native != nullptr ? native->GetInstanceID() : kInstanceIDNone;
    AssignText(content.tooltip, count > 2 ? FieldAt<ScriptingStringPtr>(managed, fields[2]) : nullptr);
    return content;
}
