#pragma once
// The built-in resources: the objects of the engine's one file of built-in resources ("Library/
// vuzad default resources"), each known by name and class. A name may stand for several objects
// of different classes ("Arial.ttf" is a font, its material and its texture); a request matches
// only the exact (name, class) pair. Not an engine object and never serialized. Main thread.
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"

class Object;
struct ClassType;

struct BuiltinResource
{
    const char* name;           // not owned
    const ClassType* classType; // not owned; null for none
    int64_t localIdentifier;
    InstanceID instanceID;
    uint32_t nameLength; // in the record's padding: names compare without a library call's scan
};

// By name (byte-wise, as strcmp orders them), then by class ID; a record without class before
// every record with one of the same name.
struct BuiltinResourceLess
{
    bool operator()(const BuiltinResource& a, const BuiltinResource& b) const
    {
        const uint32_t shorter = a.nameLength < b.nameLength ? a.nameLength : b.nameLength;
        if (const int order = std::memcmp(a.name, b.name, shorter); order != 0)
            return order < 0;
        if (a.nameLength != b.nameLength)
            return a.nameLength < b.nameLength;
        if (a.classType == nullptr || b.classType == nullptr)
            return a.classType == nullptr && b.classType != nullptr;
        return a.classType->classID < b.classType->classID;
    }
};
static_assert(sizeof(BuiltinResource) == 4 * sizeof(void*), "a record is four machine words");

class BuiltinResourceManager
{
public:
    static constexpr const char* kResourcePath = "Library/vuzad default resources";

    BuiltinResourceManager();

    // The singleton's creation and end, from the start-up initialisation list.
    static void StaticInitialize();
    static void StaticDestroy();

    // Registers every built-in resource under the built-in file's path and sorts the list.
    void InitializeResources();
    // Appends one record; the persistent manager gives the (path, identifier) pair its instance
    // ID without loading the object.
    InstanceID RegisterResource(int64_t localIdentifier, const char* name, const ClassType* type);

    // The loaded resource, or null after the error "The resource <name> could not be loaded from
    // the resource file!" when the pair is not registered, its object cannot be read or is not of
    // the class. Before initialisation only "Soft.psd" and "Default-Material.mat" are looked up;
    // every other name gives null silently.
    Object* GetResource(const ClassType* type, const core::string& name);
    // The registered instance ID, 0 when the pair is not registered; never loads, never reports.
    InstanceID GetResourceInstanceID(const ClassType* type, const core::string& name) const;
    // Destroys the loaded object of the resource and keeps its record and file identity, so the
    // next GetResource loads it again under the same ID.
    void UnloadResource(const ClassType* type, const core::string& name);
    // Destroys every loaded built-in resource with its file identity and empties the list.
    void DestroyAllResources();

    bool IsInitialized() const { return m_Initialized; }
    size_t GetResourceCount() const { return m_Resources.size(); }
    // The records, sorted once initialised.
    const dynamic_array<BuiltinResource>& GetResources() const { return m_Resources; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }

private:
    const BuiltinResource* Find(const ClassType* type, const core::string& name) const;

    dynamic_array<BuiltinResource> m_Resources;
    core::string m_ResourcePath;
    bool m_Initialized;
};

// The singleton; never null between start-up and shutdown.
BuiltinResourceManager& GetBuiltinResourceManager();
// The same, null before start-up and after shutdown.
BuiltinResourceManager* GetBuiltinResourceManagerPtr();
void InitializeBuiltinResources();

// The script-callable lookup: "Invalid path" (ArgumentException) for an empty path; the
// wrapper of the resource of the type's native class when its managed class is the type or
// derives from it, else null.
ScriptingObjectPtr GetScriptingBuiltinResource(ScriptingObjectPtr systemType, const core::string& path);

// Binds "VuzadEngine.Resources::GetBuiltinResource" (player library start-up).
void AddBuiltinResourceBindings();
