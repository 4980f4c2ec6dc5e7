/*
 * Keeps a two-way mapping between path names and file indexes, and sets up the global manager.
 * Lookups go through a map keyed by the lowered path, while a parallel list holds the path as
 * first given; both grow together with the stream slots. Creating the manager also fills the
 * process-wide conversion table, once.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The conversions of tolerant reading are registered by the first manager of the process; the
// engine's shutdown empties the table, and it is not filled again in the same process.
bool s_ConversionsRegistered = false;

// Setting the flag here, even if no manager was ever created, makes a later creation skip the
// registration.
void ClearConversionsAtShutdown(void*)
{
    SafeBinaryRead::ClearConverters();
    s_ConversionsRegistered = true;
}
StaticInitCleanupRegistration s_ConversionsCleanup(nullptr, &ClearConversionsAtShutdown, 0);

// Works byte by byte, so UTF-8 sequences pass through unchanged. The result uses temporary memory
// and must be copied to be kept.
core::string LowerASCII(core::string_ref path)
{
    core::string lowered(path, kMemTempAlloc);
    for (size_t i = 0; i < lowered.size(); ++i)
        if (lowered[i] >= 'A' && lowered[i] <= 'Z')
            lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
    return lowered;
}
}

PathNamePersistentManager::PathNamePersistentManager(MemLabelId label)
    : PersistentManager(label)
    , m_Paths(label)
{
}

PathNamePersistentManager::~PathNamePersistentManager() = default;

int32_t PathNamePersistentManager::GetPathIndex(core::string_ref path, int32_t flags)
{
    return GetPathIndexInternal(path, (flags & kCreatePathIndex) != 0);
}

int32_t PathNamePersistentManager::GetPathIndexInternal(core::string_ref path, bool create)
{
    core::string lowered = LowerASCII(path);
    const auto found = m_PathIndex.find(lowered);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    // Taken before the append, so the index equals the new entry's position in m_Paths.
    const int32_t index = static_cast<int32_t>(m_Paths.size());
    // The key is copied under the manager's label because the lowered string is only temporary.
    m_PathIndex.emplace(core::string(lowered, GetMemoryLabel()), index);
    m_Paths.emplace_back(path, GetMemoryLabel());
    AddStreamSlot();
    return index;
}

core::string PathNamePersistentManager::GetPathNameInternal(int32_t index)
{
    // The sign is tested first, since a negative index would become huge as size_t.
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return core::string();
    return m_Paths[index];
}

core::string PathNamePersistentManager::GetPathName(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return core::string(kMemString);
    // Unlike the internal variant, the copy is explicitly made under kMemString.
    return core::string(m_Paths[index], kMemString);
}

void CreatePathNamePersistentManager()
{
    VZ_ASSERT(GetPersistentManager() == nullptr, "the persistent manager is created once");
    DestroyPersistentManager();
    SetPersistentManager(VZ_NEW(PathNamePersistentManager, kMemManager)(kMemManager));
    if (s_ConversionsRegistered)
        return;
    s_ConversionsRegistered = true;
    // Without hooks, a null class lookup is passed on.
    const PersistentManagerObjectHooks* hooks = GetPersistentManagerObjectHooks();
    RegisterAllowedTypeConversions(hooks != nullptr ? hooks->classIDToType : nullptr);
}
