/*
 * Answers the analytics code's platform calls from a plain struct that a test can edit and read
 * back. The table's entries are functions without captures, so they reach their data through the
 * single pointer in FixturePlatform::Current. ScopedFixturePlatform sets that pointer and installs
 * the table, and its destructor takes both away. Scopes must not nest, because the inner one's end
 * would leave the outer one with no table.
 */
#pragma once
// A fixture platform for the analytics tests: an in-memory preference store that counts its
// writes to disk, and fixed device and application answers; installed for a test's scope.
#include <map>
#include <string>
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"

namespace analytics_test
{
struct FixturePlatform
{
    std::map<std::string, std::string> prefs;
    int syncs = 0;
    std::string model = "iPhone10,3";
    std::string appVersion = "1.2";
    std::string advertisingId;
    bool trackingEnabled = false;
    int advertisingReads = 0;

    static FixturePlatform*& Current()
    {
        static FixturePlatform* current = nullptr;
        return current;
    }
};

class ScopedFixturePlatform
{
public:
    ScopedFixturePlatform()
    {
        // The pointer is set before the table is installed and cleared after it is removed, so no
        // call through the table finds it null.
        FixturePlatform::Current() = &m_Platform;
        SetAnalyticsPlatformServices(&Table());
    }
    ~ScopedFixturePlatform()
    {
        SetAnalyticsPlatformServices(nullptr);
        FixturePlatform::Current() = nullptr;
    }
    FixturePlatform& Get() { return m_Platform; }
    FixturePlatform* operator->() { return &m_Platform; }

private:
    static FixturePlatform& P() { return *FixturePlatform::Current(); }
    static core::string Text(const std::string& text) { return core::string(text.c_str()); }
    static const AnalyticsPlatformServices& Table()
    {
        // The entries are matched by position, so they must keep the member order of
        // AnalyticsPlatformServices. Two neighbours of the same type, such as the bool answers,
        // would swap without a compile error.
        static const AnalyticsPlatformServices table = {
            [](const core::string& key, const core::string& fallback) {
                // A lookup with find leaves the store unchanged when the key is absent.
                const auto found = P().prefs.find(key.c_str());
                return found != P().prefs.end() ? Text(found->second) : fallback;
            },
            [](const core::string& key, const core::string& value) { P().prefs[key.c_str()] = value.c_str(); },
            [] { ++P().syncs; },
            [] { return Text(P().model); },
            [] { return core::string("iPhone"); },
            [] { return core::string("iOS"); },
            [] { return core::string("13.3"); },
            [] { return core::string("arm64"); },
            [] { return 6; },
            [] { return 3072; },
            [] { return 10; },
            [] { return true; },
            [] { return false; },
            [] { return true; },
            [] { return false; },
            [] { return core::string("com.vuzad.test"); },
            [] { return Text(P().appVersion); },
            [] { return core::string(""); },
            [] { return 2; },
            [] { return 0; },
            [](core::string& identifier, bool& trackingEnabled) {
                ++P().advertisingReads;
                identifier = Text(P().advertisingId);
                trackingEnabled = P().trackingEnabled;
            },
            [] { return core::string("0f1e2d3c-vendor"); },
        };
        return table;
    }

    FixturePlatform m_Platform;
};
}
