#pragma once
// The resource manager (manager slot 12): the Resources container that scripts load assets from
// by path. It maps the lower-case path of every such asset to a reference of the asset, several
// entries per path in file order, and lists for each asset the other objects it needs. Read from
// the global managers' file and not changed afterwards. Main thread.
#include <map>
#include <utility>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/AsciiCase.h"
#include "Runtime/Utilities/dynamic_array.h"

// One asset and the objects it needs, in stored order.
struct ResourceManager_Dependency
{
    static constexpr const char* kSerializedTypeName = "ResourceManager_Dependency";

    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
    }
};

class ResourceManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    typedef std::multimap<core::string, PPtr<Object>, std::less<core::string>,
                          MemLabelAllocator<std::pair<const core::string, PPtr<Object>>, kMemResourceId>>
        Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    explicit ResourceManager(MemLabelId label);

    // The manager is never scanned for references by the unused-asset collection: the assets it
    // lists stay unloadable while nothing else uses them.
    bool HoldsNoObjectReferences() const override { return true; }

    // The entries whose key is the path with its ASCII letters lowered; other bytes, slashes and
    // backslashes among them, compare as they are. Empty when the path is not in the container.
    Range GetPathRange(core::string_ref path) const;

    // Loads every object reachable from the ID through the dependency lists, the script objects
    // first (a pass that loads only objects stored as MonoScript), then the rest. The object of
    // the ID itself is not loaded; an ID without a dependency record does nothing.
    void PreloadDependencies(InstanceID id) const;
    // One pass of it: with scriptsOnly, only dependencies stored as MonoScript are loaded (their
    // class is found without loading them); every record reachable is visited once.
    void PreloadDependenciesPass(InstanceID id, bool scriptsOnly) const;

    // The stored form: the container in map order, then the dependency records; both reads
    // sort the records by their asset's instance ID.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    Container& GetContainer() { return m_Container; }
    const Container& GetContainer() const { return m_Container; }
    dynamic_array<ResourceManager_Dependency>& GetDependentAssets() { return m_DependentAssets; }
    // Sorts the dependency records by their asset's instance ID (both reads do).
    void SortDependentAssets();

private:
    const ResourceManager_Dependency* FindDependency(InstanceID id) const;

    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;
};

// The resource manager of manager slot 12; null before the global managers are read.
ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();

// Binds "VuzadEngine.Resources::Load" (player library start-up).
void AddResourcesBindings();
