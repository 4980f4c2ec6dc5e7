#include "Runtime/Export/Animation/AnimatorBindings.h"
#include <cstring>
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Crc32.h"

int32_t ScriptingStringToCRC32(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const core::string text = ScriptingStringToCoreString(name);
    const uint32_t state = Crc32::Update(Crc32::Begin(), text.c_str(), std::strlen(text.c_str()));
    return static_cast<int32_t>(Crc32::Finish(state));
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return ScriptingStringToCRC32(name);
}
