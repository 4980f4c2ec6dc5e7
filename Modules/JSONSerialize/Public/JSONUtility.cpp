/*
 * Converts script objects to JSON text and back by running a JSONWrite or JSONRead over the fields
 * of the object's class through TransferManagedObject. The JsonUtility_ functions marshal the
 * scripts' arguments and go through the JSONUtility calls, where a writer or reader lives for one
 * call. Read errors travel up as text and become an exception only in FromJsonInternal. The
 * command tables are created from a runtime callback that the start-up function registers, so it
 * has to run before that callback fires.
 */
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONSerializationCommands.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsJSONSerialize.gen.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
bool s_ModuleInitialized = false;
}

core::string JSONUtility::ToJson(ScriptingObjectPtr object, bool prettyPrint)
{
    // Stays empty for a null object, as ToJsonString then returns without touching it.
    core::string text(kMemTempAlloc);
    ToJsonString(object, text, prettyPrint ? 1 : 0, 0);
    return text;
}

void JSONUtility::ToJsonString(ScriptingObjectPtr object, core::string& out, int prettyPrint, int32_t transferFlags)
{
    if (object == nullptr)
        return;
    // The caller's bits are kept and one is added: flags 0 run as 0x4000, flags 1 as 0x4001.
    JSONWrite writer(transferFlags | kJSONUtilityTransferFlags);
    TransferManagedObject(writer, object, ScriptingObjectGetClass(object));
    writer.OutputToString(out, prettyPrint);
}

ScriptingObjectPtr JSONUtility::FromJson(char* text, ScriptingClassPtr klass, core::string& error, int32_t transferFlags)
{
    // Parsing comes before construction, so a text with an error returns null without running a
    // constructor of klass.
    JSONRead* reader = CreateJSONRead(text, error, transferFlags);
    if (reader == nullptr)
        return nullptr;
    // A constructor's exception is logged and the object used as it was left.
    ScriptingObjectPtr object = ScriptingObjectNewAndConstructLogged(klass);
    TransferManagedObject(*reader, object, klass);
    DestroyJSONRead(reader);
    return object;
}

bool JSONUtility::FromJsonOverwrite(char* text, ScriptingObjectPtr object, core::string& error, int32_t transferFlags)
{
    JSONRead* reader = CreateJSONRead(text, error, transferFlags);
    if (reader == nullptr)
        return false;
    // The fields come from the object's own class, not from a class the caller names.
    TransferManagedObject(*reader, object, ScriptingObjectGetClass(object));
    DestroyJSONRead(reader);
    return true;
}

ScriptingObjectPtr JSONUtility::FromJsonInternal(const core::string& text, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                                 ScriptingExceptionPtr* exception)
{
    // The reader parses in place: it gets a copy of its own.
    core::string copy(text.c_str(), text.size(), kMemTempAlloc);
    core::string error(kMemTempAlloc);
    ScriptingObjectPtr result = nullptr;
    // An object wins over klass, which is then ignored. With neither, nothing is parsed and error
    // stays empty, so even a malformed text gives null without an exception.
    if (object != nullptr)
        result = FromJsonOverwrite(&copy[0], object, error, 0) ? object : nullptr;
    else if (klass != nullptr)
        result = FromJson(&copy[0], klass, error, 0);
    if (error.empty())
        return result;
    *exception = CreateArgumentException("%s", error.c_str());
    return nullptr;
}

ScriptingStringPtr JsonUtility_ToJsonInternal(ScriptingObjectPtr obj, bool prettyPrint)
{
    // Checked here because ToJson would accept null and return an empty text.
    if (obj == nullptr)
    {
        ScriptingRaiseException(CreateArgumentNullException("obj"));
        return nullptr;
    }
    const core::string text = JSONUtility::ToJson(obj, prettyPrint);
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

ScriptingObjectPtr JsonUtility_FromJsonInternal(ScriptingStringPtr json, ScriptingObjectPtr objectToOverwrite, ScriptingObjectPtr type)
{
    ExceptionSlot slot;
    StringArgumentMarshal text(json);
    return JSONUtility::FromJsonInternal(
        text.ToCoreString(), objectToOverwrite, type != nullptr ? ScriptingClassFromSystemType(type) : nullptr, slot.Get());
}

void InitializeJSONSerializeModule(void*)
{
    // Keeps a repeated start from registering both hooks twice; clean-up clears the flag, so a
    // later start registers them again.
    if (s_ModuleInitialized)
        return;
    s_ModuleInitialized = true;
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Register(&CreateJSONTraitsCaches);
    RegisterSerializationCommandBuilder(&BuildJSONCommandLists);
}

void CleanupJSONSerializeModule(void*)
{
    if (!s_ModuleInitialized)
        return;
    s_ModuleInitialized = false;
    GlobalCallbacks::Get().scriptingRuntimeInitialized.Unregister(&CreateJSONTraitsCaches);
    UnregisterSerializationCommandBuilder(&BuildJSONCommandLists);
}
