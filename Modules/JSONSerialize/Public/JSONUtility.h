#pragma once
// Script objects as JSON text and back, for the scripts' JsonUtility: one writer or one reader per
// call, run over the object's JSON command list. Parse errors become the error text, never a
// partly filled object.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

class JSONRead;

namespace JSONUtility
{
// Every transfer of these calls runs with the caller's flags and this one.
inline constexpr int32_t kJSONUtilityTransferFlags = 0x4000;

// The object's fields as JSON text, compact or indented by 4 spaces.
core::string ToJson(ScriptingObjectPtr object, bool prettyPrint);
// Nothing happens for a null object (out unchanged).
void ToJsonString(ScriptingObjectPtr object, core::string& out, int prettyPrint, int32_t transferFlags);
// A reader over the text (parsed in place: the text changes) positioned on its root object; null
// with the error text for a text that does not parse, nests deeper than kJSONOutsideTextMaxDepth
// or whose root is not an object. The parse does not recurse, so no text can exhaust the stack.
// Free the reader with DestroyJSONRead.
JSONRead* CreateJSONRead(char* text, core::string& error, int32_t transferFlags);
void DestroyJSONRead(JSONRead* reader);
// A new object of the class (its constructor run) filled from the text; null with the error set.
ScriptingObjectPtr FromJson(char* text, ScriptingClassPtr klass, core::string& error, int32_t transferFlags);
// Fills the object from the text; false, the object untouched, with the error set.
bool FromJsonOverwrite(char* text, ScriptingObjectPtr object, core::string& error, int32_t transferFlags);
// The scripts' read: the object filled, or a new one of the class, from a private copy of the
// text; on an error null and an ArgumentException with its text in exception. Null without object
// and class.
ScriptingObjectPtr FromJsonInternal(const core::string& text, ScriptingObjectPtr object, ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
}

// The module's start-up hooks the JSON kinds into the managed-field serialization (the command
// tables once the scripting runtime has made its own, and the per-class lists); clean-up unhooks
// them. Each runs once per start; userData is unused.
void InitializeJSONSerializeModule(void* userData);
void CleanupJSONSerializeModule(void* userData);
