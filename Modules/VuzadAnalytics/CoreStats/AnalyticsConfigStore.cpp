#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include <cstring>
#include <limits>
#include <utility>
#include "Modules/JSONSerialize/Public/JSONRead.h"

ConfigNode& ConfigNode::operator=(ConfigNode&& other)
{
    if (this == &other)
        return *this;
    ClearChildren();
    kind = other.kind;
    scalar = other.scalar;
    text = std::move(other.text);
    elements = std::move(other.elements);
    members = std::move(other.members);
    return *this;
}

ConfigNode::~ConfigNode()
{
    ClearChildren();
}

namespace
{
void MoveChildrenInto(ConfigNode& node, std::vector<ConfigNode>& pending)
{
    for (ConfigNode& element : node.elements)
        pending.push_back(std::move(element));
    node.elements.clear();
    for (auto& member : node.members)
        pending.push_back(std::move(member.second));
    node.members.clear();
}
}

void ConfigNode::ClearChildren()
{
    if (elements.empty() && members.empty())
        return;
    std::vector<ConfigNode> pending;
    MoveChildrenInto(*this, pending);
    while (!pending.empty())
    {
        ConfigNode node = std::move(pending.back());
        pending.pop_back();
        MoveChildrenInto(node, pending);
    }
}

namespace
{
// The kind of a JSON value and, for scalars, its value; containers are filled by the caller.
void ConvertScalar(const JSONNode& value, ConfigNode& node)
{
    node.text.clear();
    if (value.IsInt())
    {
        node.kind = kConfigNodeInt;
        node.scalar.intValue = value.GetInt();
    }
    else if (value.IsUint() || value.IsInt64())
    {
        node.kind = kConfigNodeInt64;
        node.scalar.int64Value = value.IsInt64() ? value.GetInt64() : int64_t(value.GetUint());
    }
    else if (value.IsUint64())
    {
        node.kind = kConfigNodeUInt64;
        node.scalar.uint64Value = value.GetUint64();
    }
    else if (value.IsDouble())
    {
        node.kind = kConfigNodeDouble;
        node.scalar.doubleValue = value.GetDouble();
    }
    else if (value.IsBool())
    {
        node.kind = kConfigNodeBool;
        node.scalar.boolValue = value.GetBool();
    }
    else if (value.IsString())
    {
        // Up to the first NUL character.
        node.kind = kConfigNodeString;
        node.text.assign(value.GetString(), std::strlen(value.GetString()));
    }
    else if (value.IsObject())
        node.kind = kConfigNodeObject;
    else if (value.IsArray())
        node.kind = kConfigNodeArray;
    else
        node.kind = kConfigNodeNone;
}

// One container still to fill: its JSON value and its node.
struct PendingContainer
{
    const JSONNode* value;
    ConfigNode* node;
};

// Fills the node's members (object) or elements (array), and those of every container below,
// from an explicit work list. A member name given twice converts into the same node again, so
// the later value wins; an array whose element kinds differ from its first element's is mixed.
void BuildContainers(std::vector<PendingContainer>& pending)
{
    while (!pending.empty())
    {
        const PendingContainer work = pending.back();
        pending.pop_back();
        if (work.value->IsObject())
        {
            const size_t firstPushed = pending.size();
            for (const auto& member : work.value->GetObject())
            {
                auto [slot, inserted] = work.node->members.try_emplace(core::string(member.name.GetString(), member.name.GetStringLength()));
                ConfigNode& child = slot->second;
                // A repeated name: its earlier value's children are not built.
                if (!inserted)
                    for (size_t i = pending.size(); i-- > firstPushed;)
                        if (pending[i].node == &child)
                            pending.erase(pending.begin() + i);
                child.ClearChildren();
                ConvertScalar(member.value, child);
                if (member.value.IsObject() || member.value.IsArray())
                    pending.push_back({&member.value, &child});
            }
            continue;
        }
        std::vector<ConfigNode>& elements = work.node->elements;
        const rapidjson::SizeType count = work.value->Size();
        while (elements.size() > count)
            elements.pop_back();
        elements.resize(count);
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            const JSONNode& element = (*work.value)[i];
            elements[i].ClearChildren();
            ConvertScalar(element, elements[i]);
            if (work.node->kind == kConfigNodeArray && elements[i].kind != elements[0].kind)
                work.node->kind = kConfigNodeMixedArray;
            if (element.IsObject() || element.IsArray())
                pending.push_back({&element, &elements[i]});
        }
    }
}
}

AnalyticsConfigStore::KeyListeners& AnalyticsConfigStore::GetListeners(const core::string& key)
{
    return m_KeyListeners.try_emplace(key).first->second;
}

void AnalyticsConfigStore::Apply(const char* text, bool received, bool readOk, int32_t responseCode)
{
    bool changed = false;
    if (readOk)
    {
        const Hash128 hash = ComputeHash128(text, std::strlen(text));
        if (hash != m_ContentHash && Parse(text, received))
        {
            m_ContentHash = hash;
            changed = true;
        }
    }
    m_UpdateCallbacks.Invoke(received, changed, responseCode);
}

bool AnalyticsConfigStore::Parse(const char* text, bool received)
{
    JSONRead reader(text, 0, kJSONParseOutsideText);
    const JSONNode* root = reader.GetCurrentNode();
    if (reader.HasParseError() || root == nullptr || !(root->IsObject() || root->IsArray()))
        return false;
    m_Received = received;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    ConfigNode emptied;
    emptied.members = std::move(m_Values);
    m_Values.clear();
    if (root->IsObject() && root->MemberCount() != 0)
    {
        ConfigNode top;
        top.kind = kConfigNodeObject;
        std::vector<PendingContainer> pending = {{root, &top}};
        BuildContainers(pending);
        m_Values = std::move(top.members);
    }
    for (auto& [key, listeners] : m_KeyListeners)
    {
        const bool present = m_Values.find(key) != m_Values.end();
        reader.SetCurrentNode(root);
        listeners.Invoke(key.c_str(), reader, received, present);
    }
    return true;
}

const ConfigNode* AnalyticsConfigStore::FindValue(const ConfigNode::Members& members, const core::string& key)
{
    const auto found = members.find(key);
    return found != members.end() ? &found->second : nullptr;
}

const ConfigNode* AnalyticsConfigStore::FindObject(const ConfigNode::Members& members, const core::string& key)
{
    const ConfigNode* node = FindValue(members, key);
    return node != nullptr && node->kind == kConfigNodeObject ? node : nullptr;
}

void AnalyticsConfigStore::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
