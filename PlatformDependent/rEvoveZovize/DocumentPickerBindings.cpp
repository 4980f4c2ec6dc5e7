/*
 * Passes strings from scripts to the document picker and, at registration, routes the picker's
 * messages into the plug-in queue before the internal calls are added.
 */
#include "PlatformDependent/rEvoveZovize/DocumentPickerBindings.h"
#include "Platform/DocumentPicker/DocumentPicker.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

ScriptingStringPtr DocumentPickerNative_ExtensionToFileType(ScriptingStringPtr extension)
{
    StringArgumentMarshal text(extension);
    const char* type = DocumentPickerExtensionToFileType(text.ToNullableCString());
    // A null type reaches the script as a null string, not as an empty one.
    return type != nullptr ? ScriptingStringNew(type) : nullptr;
}

int32_t DocumentPickerNative_ExportFile(ScriptingStringPtr path)
{
    StringArgumentMarshal text(path);
    return int32_t(DocumentPickerExportFile(text.ToNullableCString()));
}

void RegisterDocumentPicker()
{
    DocumentPickerSetMessageSink(&QueuePluginMessage);
    DocumentPickerRemoveUnfinishedCopies();
    AddDocumentPickerBindings();
}
