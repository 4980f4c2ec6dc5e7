#pragma once
// The player's persistent manager: global file indexes by path name. A path gets the next index
// the first time anyone names it (a scene, an asset file, an external reference of another
// file) and keeps it for the manager's life; paths match without regard to ASCII letter case
// and keep the form first given. Callers hold the manager mutex; this class takes no lock.
#include <map>
#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label);
    ~PathNamePersistentManager() override;

    int32_t GetPathIndex(core::string_ref path, int32_t flags) override;
    int32_t GetPathIndexInternal(core::string_ref path, bool create) override;
    core::string GetPathNameInternal(int32_t index) override;
    core::string GetPathName(int32_t index) override;

private:
    typedef std::map<core::string, int32_t, std::less<core::string>, MemLabelAllocator<std::pair<const core::string, int32_t>, kMemSerializationId>>
        PathIndexMap;

    // The path with ASCII A-Z lowered -> its index.
    PathIndexMap m_PathIndex;
    // The path as first given, by index.
    dynamic_block_array<core::string, 64> m_Paths;
};

// Creates the manager (label "Manager") as the global instance, and the first time in the
// process registers the conversions of tolerant reading. Engine start-up calls it once, before
// any file is opened.
void CreatePathNamePersistentManager();
