#pragma once
// The remote-settings reader: fills a script object's serialized fields from one object node of
// the configuration store's value tree, through the managed-field command lists of transfer kind
// 13. Fields match members by name; values convert to the field's type; an absent member leaves
// its field as it was, and a member of another kind gives zero, the empty string or an empty
// array. The reader never changes the tree and never logs.
#include <cstdint>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"

class ManagedReferencesRegistry;

// The transfer-kind code of the reader's command table.
inline constexpr uint8_t kSerializationRemoteSettingsRead = 13;
// Transfer flags the reader looks at: object references as file references, and no
// OnAfterDeserialize calls.
inline constexpr uint32_t kRemoteSettingsFileReferences = 0x1;
inline constexpr uint32_t kRemoteSettingsNoAfterDeserialize = 0x80;

class RemoteSettingsRead
{
public:
    // Reads start in the members of the object node.
    RemoteSettingsRead(const ConfigNode& object, uint32_t flags, ManagedReferencesRegistry* registry);

    // The member lookup every read does: the member of the current object named name, when found,
    // becomes the current value (and, when it is an object, the current object) while fill(node)
    // runs; then both are restored. The did-read flag tells afterwards whether it was found.
    template<typename Fill>
    void ReadMember(const char* name, Fill fill)
    {
        m_DidRead = false;
        const ConfigNode* member = m_CurrentObject != nullptr ? AnalyticsConfigStore::FindValue(*m_CurrentObject, name) : nullptr;
        if (member == nullptr)
            return;
        ReadInside(*member, fill);
        m_DidRead = true;
    }

    // Runs fill(node) with the node as the current value and, when it is an object, its members
    // as the current object; both are restored after.
    template<typename Fill>
    void ReadInside(const ConfigNode& node, Fill fill)
    {
        const ConfigNode::Members* outerObject = m_CurrentObject;
        const ConfigNode* outerValue = m_CurrentValue;
        m_CurrentValue = &node;
        if (node.kind == kConfigNodeObject)
            m_CurrentObject = &node.members;
        fill(node);
        m_CurrentObject = outerObject;
        m_CurrentValue = outerValue;
    }

    // One member into a native value of any type the reader knows (numbers, strings, engine value
    // types and classes, lists of them).
    template<typename T>
    void Transfer(T& value, const char* name, int32_t metaFlags = 0);

    // What the engine types' own transfer functions ask of a transfer.
    static constexpr bool IsReading() { return true; }
    void SetVersion(int32_t) {}
    void Align() {}

    bool DidRead() const { return m_DidRead; }
    uint32_t GetFlags() const { return m_Flags; }
    ManagedReferencesRegistry* GetRegistry() const { return m_Registry; }

private:
    uint32_t m_Flags;
    ManagedReferencesRegistry* m_Registry;
    bool m_DidRead = false;
    const ConfigNode* m_CurrentValue;
    const ConfigNode::Members* m_CurrentObject;
};

// Runs the class's kind-13 command list over the object with a reader over the node; nothing for
// a null object or a node that is not an object. The registry (may be null when the class has no
// SerializeReference fields) receives the managed-reference records; resolving them is the
// caller's.
void RemoteSettingsReadObject(const ConfigNode& node, ScriptingObjectPtr object, uint32_t flags, ManagedReferencesRegistry* registry);

// The kind-13 table: its rows in order, the GUI module's style row when that module is there.
void FillRemoteSettingsReadTraits(TransferFunctionScriptingTraits& traits);
// Creates the table and stores it under code 13 (replacing one there).
void CreateRemoteSettingsReadTraits();
// The per-class builder of the kind-13 list.
void BuildRemoteSettingsReadCommands(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& depthLimitReported);

// The analytics module's hooks of the reader: the table made once the scripting runtime has built
// its own, and every new class entry built with a kind-13 list; removed again at cleanup.
void InstallRemoteSettingsTransfer();
void RemoveRemoteSettingsTransfer();
