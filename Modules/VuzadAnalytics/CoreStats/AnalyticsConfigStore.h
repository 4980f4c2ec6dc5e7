#pragma once
// The analytics configuration as last received: every top-level member of the JSON document as
// a tree of ConfigNode values (read by the remote settings), and per top-level key the listeners
// that read their own section through the document's reader. Shared by reference count; the
// tree and the key listeners run under the store's lock, on the analytics job thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

class JSONRead;

enum ConfigNodeKind : int32_t
{
    kConfigNodeNone = 0,
    kConfigNodeInt = 1,
    kConfigNodeInt64 = 2,
    kConfigNodeUInt64 = 3,
    kConfigNodeDouble = 4,
    kConfigNodeBool = 5,
    kConfigNodeString = 6,
    kConfigNodeArray = 7,
    kConfigNodeMixedArray = 8,
    kConfigNodeObject = 9,
};

// One value of the tree. Trees are built and destroyed without recursion, so a deep document
// needs no more stack than a flat one.
struct ConfigNode
{
    typedef std::map<core::string, ConfigNode> Members;

    ConfigNode() = default;
    ConfigNode(ConfigNode&&) = default;
    ConfigNode& operator=(ConfigNode&& other);
    ConfigNode(const ConfigNode&) = delete;
    ConfigNode& operator=(const ConfigNode&) = delete;
    ~ConfigNode();

    ConfigNodeKind kind = kConfigNodeNone;
    union
    {
        int32_t intValue;
        int64_t int64Value;
        uint64_t uint64Value;
        double doubleValue;
        bool boolValue;
    } scalar = {};
    core::string text;
    std::vector<ConfigNode> elements;
    Members members;

    // Drops every element and member, deepest last, without recursion.
    void ClearChildren();
};

class AnalyticsConfigStore
{
public:
    typedef CallbackArray<const char*, JSONRead&, bool, bool> KeyListeners; // key, reader, received, present
    typedef CallbackArray<> BeforeFetchCallbacks;
    typedef CallbackArray<bool, bool, int32_t> UpdateCallbacks; // received, changed, response code

    AnalyticsConfigStore() = default;
    AnalyticsConfigStore(const AnalyticsConfigStore&) = delete;
    AnalyticsConfigStore& operator=(const AnalyticsConfigStore&) = delete;

    // The key's listeners, inserted empty when the key has none yet.
    KeyListeners& GetListeners(const core::string& key);

    // A readable text whose hash differs from the last parsed one is parsed; the update
    // callbacks run in every case with (received, changed, code).
    void Apply(const char* text, bool received, bool readOk, int32_t responseCode);
    // Rebuilds the tree from the text and runs every key's listeners in key order with whether
    // the document has that key. A text that is no JSON document (a parse error, a nesting
    // deeper than the outside-text limit, invalid UTF-8, a bare scalar) is refused: the tree
    // stays and no listener runs; false then.
    bool Parse(const char* text, bool received);

    static const ConfigNode* FindValue(const ConfigNode::Members& members, const core::string& key);
    static const ConfigNode* FindObject(const ConfigNode::Members& members, const core::string& key);

    void ResetHash() { m_ContentHash = Hash128(); }
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that reaches 0 deletes the store.
    void Release();

    // The values map and the lock its readers take.
    const ConfigNode::Members& GetValues() const { return m_Values; }
    std::recursive_mutex& GetLock() { return m_Lock; }
    bool WasReceived() const { return m_Received; }

    BeforeFetchCallbacks m_BeforeFetchCallbacks;
    UpdateCallbacks m_UpdateCallbacks;

private:
    std::map<core::string, KeyListeners> m_KeyListeners;
    Hash128 m_ContentHash;
    ConfigNode::Members m_Values;
    std::atomic<int32_t> m_RefCount{1};
    std::recursive_mutex m_Lock;
    bool m_Received = false;
};
