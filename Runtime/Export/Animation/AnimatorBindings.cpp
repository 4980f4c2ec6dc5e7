/*
 * Turns managed strings into the Animator's signed name hashes by way of UTF-8 text and CRC-32.
 */
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include <cstring>
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Crc32.h"

uint32_t AnimatorNameHash(const char* text, size_t length)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), text, length));
}

int32_t ScriptingStringToCRC32(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const core::string text = ScriptingStringToCoreString(name);
    // strlen ends the text at an embedded NUL, so "ab\0c" hashes as "ab"; the cast turns
    // 0xFFFFFFFF into -1.
    return static_cast<int32_t>(AnimatorNameHash(text.c_str(), std::strlen(text.c_str())));
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return ScriptingStringToCRC32(name);
}
