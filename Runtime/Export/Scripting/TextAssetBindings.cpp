// The script-callable read of a text asset's text.
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/TextAsset.h"

ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    TextAsset* asset = SelfOrRaise<TextAsset>(self);
    // A null asset ends the read here, so the text is fetched only from a live native object.
    if (asset == nullptr)
        return nullptr;
    const core::string& text = asset->GetScriptText();
    // The length travels with the pointer, so the text is not cut at an embedded zero.
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}
