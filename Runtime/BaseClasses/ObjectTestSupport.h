#pragma once
// Test support for the object model: classes registered by the test environment (before the
// classes are numbered), a recording persistence layer, recording scripting hooks, and a
// transfer double that records the fields a Transfer function visits.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// EditorExtension <- TestShape <- {TestCircle, TestSquare}; Object <- TestLoner.
class TestShape : public EditorExtension
{
    VZ_DECLARE_OBJECT_CLASS(TestShape, EditorExtension)
    explicit TestShape(MemLabelId label)
        : EditorExtension(label)
    {
    }
    ~TestShape() override;

    void Reset() override { ++resetCalls; }
    void Teardown() override;

    static inline int resetCalls = 0;
    // Appended to by Teardown and by the destroy-event callback of tests.
    std::vector<std::string>* journal = nullptr;
    // Set to the destructor's run.
    bool* destroyed = nullptr;
};

class TestCircle : public TestShape
{
    VZ_DECLARE_OBJECT_CLASS(TestCircle, TestShape)
    explicit TestCircle(MemLabelId label)
        : TestShape(label)
    {
    }
};

class TestSquare : public TestShape
{
    VZ_DECLARE_OBJECT_CLASS(TestSquare, TestShape)
    explicit TestSquare(MemLabelId label)
        : TestShape(label)
    {
    }
};

class TestLoner : public Object
{
    VZ_DECLARE_OBJECT_CLASS(TestLoner, Object)
    explicit TestLoner(MemLabelId label)
        : Object(label)
    {
    }
};

// Holds references to circles in each place a class keeps them: a field, a field of a compound
// field, the elements of an array, and a pointer resolved when read.
class TestReferenceHolder : public EditorExtension
{
    VZ_DECLARE_OBJECT_CLASS(TestReferenceHolder, EditorExtension)
    VZ_DECLARE_OBJECT_SERIALIZE()
    explicit TestReferenceHolder(MemLabelId label)
        : EditorExtension(label)
        , circles(label)
    {
    }

    struct Part
    {
        PPtr<TestCircle> circle;
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(circle, "circle");
        }
    };

    const char* GetName() const override { return name.c_str(); }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(circle, "m_Circle");
        transfer.Transfer(part, "m_Part");
        transfer.Transfer(circles, "m_Circles");
        PPtr<TestCircle> held(owner);
        transfer.Transfer(held, "m_Owner");
        if (transfer.IsReading())
            owner = held.GetWhileTransferring(transfer, "m_Owner");
    }

    std::string name;
    PPtr<TestCircle> circle;
    Part part;
    dynamic_array<PPtr<TestCircle>> circles;
    TestCircle* owner = nullptr;
};

// A project-wide manager class standing in for the managers of the first loading pass.
class TestGlobalManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(TestGlobalManager, GlobalGameManager)
    explicit TestGlobalManager(MemLabelId label)
        : GlobalGameManager(label)
    {
    }
};

// A persistence layer with a table of files: (path, local file ID) -> instance ID, and records of
// every request.
class RecordingPersistence : public PersistenceInterface
{
public:
    RecordingPersistence() { SetPersistenceInterface(this); }
    ~RecordingPersistence() override { SetPersistenceInterface(nullptr); }

    Object* ReadObject(InstanceID id) override
    {
        readRequests.push_back(id);
        auto found = loadable.find(id);
        return found == loadable.end() ? nullptr : found->second;
    }
    Object* GetObjectFromLoadingThread(InstanceID id) override
    {
        auto found = loadingThreadObjects.find(id);
        return found == loadingThreadObjects.end() ? nullptr : found->second;
    }
    bool IsObjectAvailable(InstanceID id) override { return loadable.count(id) != 0; }
    InstanceID FileReferenceToInstanceID(const SerializedFileReference& reference) override
    {
        fileReferenceRequests.push_back(reference);
        return static_cast<InstanceID>(reference.pathID * 2 + 1);
    }
    SerializedFileReference InstanceIDToFileReference(InstanceID id) override
    {
        SerializedFileReference reference;
        reference.fileID = 3;
        reference.pathID = id * 10;
        return reference;
    }
    void MakeObjectUnpersistent(InstanceID id, int32_t mode) override { unpersisted.push_back(std::make_pair(id, mode)); }
    InstanceID GetInstanceIDFromPathAndFileID(const char* path, int64_t localFileID) override
    {
        auto found = files.find(std::make_pair(std::string(path), localFileID));
        return found == files.end() ? kInstanceIDNone : found->second;
    }
    void LoadObjects(const InstanceID* ids, size_t count) override { batchLoads.push_back(std::vector<InstanceID>(ids, ids + count)); }
    int32_t LoadFileCompletely(const char* path) override
    {
        completeLoads.push_back(path);
        return loadFileResult;
    }

    std::map<InstanceID, Object*> loadable;
    std::map<InstanceID, Object*> loadingThreadObjects;
    std::map<std::pair<std::string, int64_t>, InstanceID> files;
    int32_t loadFileResult = 0;

    std::vector<InstanceID> readRequests;
    std::vector<SerializedFileReference> fileReferenceRequests;
    std::vector<std::pair<InstanceID, int32_t>> unpersisted;
    std::vector<std::vector<InstanceID>> batchLoads;
    std::vector<std::string> completeLoads;
};

// A transfer double. Reading takes values from the stored fields; writing stores them. Every
// visited field name (and "<align>") is recorded in order.
struct RecordingTransfer
{
    explicit RecordingTransfer(bool isReading, int32_t transferFlags = 0)
        : reading(isReading)
        , flags(transferFlags)
    {
    }

    bool IsReading() const { return reading; }
    bool IsWriting() const { return !reading; }
    int32_t GetFlags() const { return flags; }
    void SetVersion(int32_t version) { expectedVersion = version; }
    bool IsVersion(int32_t version) const { return storedVersion == version; }
    void Align() { visited.push_back("<align>"); }

    void Transfer(int32_t& value, const char* name) { Scalar(value, name); }
    void Transfer(int64_t& value, const char* name) { Scalar(value, name); }
    void Transfer(uint32_t& value, const char* name) { Scalar(value, name); }

    void Transfer(core::string& value, const char* name)
    {
        visited.push_back(name);
        if (reading)
        {
            auto found = strings.find(name);
            if (found != strings.end())
                value.assign(found->second.c_str());
        }
        else
        {
            strings[name] = value.c_str();
        }
    }
    void Transfer(ConstantString& value, const char* name, int32_t metaFlags)
    {
        visited.push_back(name);
        lastMetaFlags = metaFlags;
        if (reading)
        {
            auto found = strings.find(name);
            if (found != strings.end())
                value.assign(found->second.c_str(), kMemString);
        }
        else
        {
            strings[name] = value.c_str();
        }
    }
    void Transfer(dynamic_array<core::string>& value, const char* name)
    {
        visited.push_back(name);
        if (reading)
        {
            auto found = stringLists.find(name);
            if (found == stringLists.end())
                return;
            value.clear();
            for (const std::string& text : found->second)
                value.push_back(core::string(text.c_str()));
        }
        else
        {
            std::vector<std::string>& stored = stringLists[name];
            stored.clear();
            for (const core::string& text : value)
                stored.push_back(text.c_str());
        }
    }
    template<typename Element>
    void Transfer(dynamic_array<Element>& value, const char* name)
    {
        visited.push_back(name);
        for (Element& element : value)
            element.Transfer(*this);
    }

    template<typename T>
    void Scalar(T& value, const char* name)
    {
        visited.push_back(name);
        if (reading)
            value = static_cast<T>(scalars[name]);
        else
            scalars[name] = static_cast<int64_t>(value);
    }

    bool reading;
    int32_t flags;
    int32_t expectedVersion = 0;
    int32_t storedVersion = 2;
    int32_t lastMetaFlags = 0;
    std::vector<std::string> visited;
    std::map<std::string, int64_t> scalars;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::vector<std::string>> stringLists;
};

// Scripting hooks over a fake managed heap: a managed object is a FakeManagedObject whose first
// field is the pointer back to its native object; handles are numbered from 1.
struct FakeManagedObject
{
    void* cachedPtr = nullptr;
};

struct RecordingScriptingHooks
{
    RecordingScriptingHooks();
    ~RecordingScriptingHooks();

    static RecordingScriptingHooks* current;
    static ScriptingObjectPtr ToManaged(FakeManagedObject* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }

    ObjectScriptingHooks hooks;
    uint32_t nextHandle = 1;
    int32_t acquireKind = kGCHandleStrong; // the kind acquireStrong records
    int acquired = 0;
    int released = 0;
    int cleared = 0;
    int raised = 0;
    FakeManagedObject* weakTarget = nullptr; // the target of every record that is not strong
};

// Console hook for death tests, whose output is matched on stderr.
inline int ConsoleToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

// Registers the test classes; the test environment calls it before the classes are numbered.
void RegisterObjectTestClasses();
