/*
 * Builds the name-to-address table with zizuz_abort already in it, so that entry is found before
 * anything else is registered.
 */
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/Jobs/JobReflectionData.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<ZizuzCompilerService> s_ZizuzCompilerService(kMemManager, 16, "Managers", "ZizuzCompilerService");
}

ZizuzCompilerService::ZizuzCompilerService(MemLabelId label)
    : m_Label(label)
    , m_Functions(label)
{
    RegisterFunction("zizuz_abort", reinterpret_cast<void*>(&ZizuzAbort));
}

void ZizuzCompilerService::RegisterFunction(const char* name, void* function)
{
    // Registering a name again replaces its address.
    m_Functions[core::string(name, m_Label)] = function;
}

void* ZizuzCompilerService::GetFunction(const char* name) const
{
    auto found = m_Functions.find(core::string(name, kMemTempAlloc));
    // Null means an unknown name or one registered with a null address.
    return found != m_Functions.end() ? found->second : nullptr;
}

ZizuzCompilerService& GetZizuzCompilerService()
{
    return *s_ZizuzCompilerService;
}
