// Fuzz target of the analytics configuration as received from the server: the input is the
// document's text. The store parses it into its value tree with the client's two section readers
// listening ("connect" into the core's record, "analytics" into the service's), the tree is walked
// without recursion, and the text's first half is parsed into the same store again, so that
// rebuilding a tree over an old one is reached.
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct Records
{
    CoreConfigValue core;
    ServiceConfigValue service;
};

void ReadCore(void* data, const char*, JSONRead& reader, bool, bool present)
{
    if (present)
        ReadConfigSection(reader, "connect", static_cast<Records*>(data)->core);
}

void ReadService(void* data, const char*, JSONRead& reader, bool, bool present)
{
    if (present)
        ReadConfigSection(reader, "analytics", static_cast<Records*>(data)->service);
}

size_t WalkTree(const ConfigNode::Members& values)
{
    size_t sum = 0;
    std::vector<const ConfigNode*> pending;
    for (const auto& member : values)
        pending.push_back(&member.second);
    while (!pending.empty())
    {
        const ConfigNode* node = pending.back();
        pending.pop_back();
        sum += static_cast<size_t>(node->kind) + node->text.size();
        for (const ConfigNode& element : node->elements)
            pending.push_back(&element);
        for (const auto& member : node->members)
        {
            VZ_FUZZ_CHECK(AnalyticsConfigStore::FindValue(node->members, member.first) == &member.second);
            const bool isObject = member.second.kind == kConfigNodeObject;
            VZ_FUZZ_CHECK((AnalyticsConfigStore::FindObject(node->members, member.first) != nullptr) == isObject);
            VZ_FUZZ_CHECK(isObject || member.second.members.empty());
            pending.push_back(&member.second);
        }
    }
    return sum;
}

size_t WalkRecords(const Records& records)
{
    size_t sum = records.core.eventsEndPoint.size() + records.core.configEndPoint.size() + records.core.appRunningTimeoutInSec.size() +
                 records.core.session.dispatchRetryInSec.size() + records.core.events.limits.size();
    for (const auto& limit : records.service.events.limits)
        sum += limit.first.size() + limit.second.continuousEventConfig.collectorName.size();
    return sum + records.service.events.customLimits.size();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Records records;
    AnalyticsConfigStore* store = new AnalyticsConfigStore();
    store->GetListeners("connect").Register(nullptr, &ReadCore, &records);
    store->GetListeners("analytics").Register(nullptr, &ReadService, &records);
    size_t sum = 0;
    if (store->Parse(text.c_str(), true))
        sum += WalkTree(store->GetValues()) + WalkRecords(records);
    const std::string half = text.substr(0, text.size() / 2);
    if (store->Parse(half.c_str(), true))
        sum += WalkTree(store->GetValues()) + WalkRecords(records);
    store->GetListeners("connect").Unregister(&ReadCore, &records);
    store->GetListeners("analytics").Unregister(&ReadService, &records);
    store->Release();
    // Kept, so that the walk is not left out.
    volatile size_t kept = sum;
    (void)kept;
    return 0;
}
