// Native bodies of the script-callable system copy buffer: the shell's general pasteboard text.
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    const core::string text = ShellGetPasteboardString();
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    ShellSetPasteboardString(StringArgumentMarshal(value).ToCoreString());
}
