/*
 * Exercises the registry, the graphics table and the profiler-callbacks tables through the same
 * function pointers plug-ins call. Much of the state involved is process-wide: registry entries,
 * the event-id counter, callback lists and the profiler manager. The tests therefore compare with
 * counts taken at the start, undo registrations, or carry statics from one run to the next.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
IVuzadGraphics& Graphics()
{
    return *static_cast<IVuzadGraphics*>(GetPluginInterfaceRegistry().FindInterface(&kVuzadGraphicsInterfaceGUID));
}

TEST(PluginInterfaceRegistry, LookupByWordsEqualsLookupByIdentifierAndTheFirstAddStays)
{
    IVuzadInterfaces& registry = GetPluginInterfaceRegistry();
    for (const VuzadInterfaceGUID& id : {kVuzadGraphicsInterfaceGUID, kVuzadProfilerCallbacksGUID, kVuzadProfilerCallbacksV2GUID})
    {
        EXPECT_NE(nullptr, registry.FindInterface(&id));
        EXPECT_EQ(registry.FindInterface(&id), registry.FindInterfaceByWords(id.first, id.second));
    }
    static int first = 0;
    static int second = 0;
    // A new identifier each run: entries stay for the process.
    static uint64_t s_Run = 0;
    // The step of 2 keeps the unknown word probed at the end apart from later runs: run 0 adds
    // 0x5678 and probes 0x5679, run 1 adds 0x567A.
    const uint64_t word = 0x5678 + 2 * s_Run++;
    const VuzadInterfaceGUID id{0x1234, word};
    EXPECT_EQ(nullptr, registry.FindInterface(&id));
    registry.AddInterface(&id, &first);
    // The second add uses the other entry point with the same identifier, so it also shows that
    // both forms share one map. It must leave &first in place.
    registry.AddInterfaceByWords(0x1234, word, &second);
    EXPECT_EQ(&first, registry.FindInterfaceByWords(0x1234, word));
    // The same first word with another second word is another identifier.
    EXPECT_EQ(nullptr, registry.FindInterfaceByWords(0x1234, word + 1));
}

TEST(PluginInterfaceRegistry, BothMetalIdentifiersGiveTablesOfTheSameTenFunctions)
{
    IVuzadInterfaces& registry = GetPluginInterfaceRegistry();
    const auto* first =
        static_cast<const IVuzadGraphicsMetal*>(registry.FindInterfaceByWords(kMetalPluginInterfaceGUIDs[0][0], kMetalPluginInterfaceGUIDs[0][1]));
    const auto* second =
        static_cast<const IVuzadGraphicsMetal*>(registry.FindInterfaceByWords(kMetalPluginInterfaceGUIDs[1][0], kMetalPluginInterfaceGUIDs[1][1]));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The tables are compared below as plain arrays of function pointers, which needs a struct of
    // exactly ten pointers. A new entry has to change this count and the loop bound together.
    static_assert(sizeof(IVuzadGraphicsMetal) == 10 * sizeof(void*), "ten entries");
    typedef void (*Entry)();
    const Entry* a = reinterpret_cast<const Entry*>(first);
    const Entry* b = reinterpret_cast<const Entry*>(second);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_NE(nullptr, a[i]) << i;
        EXPECT_EQ(a[i], b[i]) << i;
    }
    // Without a Metal device the table answers nothing.
    EXPECT_EQ(nullptr, first->MetalDevice());
    EXPECT_EQ(nullptr, first->CurrentCommandBuffer());
}

TEST(PluginInterfaceRegistry, GraphicsReportsTheRendererAndReservesEventIds)
{
    EXPECT_EQ(4, Graphics().GetRendererType());
    SendGraphicsDeviceEventToPlugins(nullptr, 16, 0);
    EXPECT_EQ(16, Graphics().GetRendererType());
    // Puts the default type back, so that a repeated run reads 4 again at its start.
    SendGraphicsDeviceEventToPlugins(nullptr, kDefaultPluginRendererType, 0);
    // Ranges follow each other from 16; a repeated run goes on where the last one ended.
    static int32_t s_NextRange = 16;
    EXPECT_EQ(s_NextRange, Graphics().ReserveEventIDRange(5));
    EXPECT_EQ(s_NextRange + 5, Graphics().ReserveEventIDRange(5));
    // Two reservations of 5 moved the counter by 10: the first run sees 16 and 21, a repeated one
    // 26 and 31. Event ids reserved by another test in between would break this.
    s_NextRange += 10;
}

std::vector<int32_t> s_DeviceEvents;
void OnDeviceEvent(int32_t eventType)
{
    s_DeviceEvents.push_back(eventType);
}

TEST(PluginInterfaceRegistry, DeviceCallbacksAreReachedAndTheListHoldsAtMost128)
{
    CallbackArray<int32_t>& list = GlobalCallbacks::Get().gfxDeviceEventForPlugins;
    // Taken before anything is registered, because the list is shared with the rest of the
    // process; the last check returns to this count.
    const uint32_t before = list.GetCount();
    s_DeviceEvents.clear();
    Graphics().RegisterDeviceEventCallback(&OnDeviceEvent);
    SendGraphicsDeviceEventToPlugins(nullptr, 8, 1);
    EXPECT_EQ((std::vector<int32_t>{1}), s_DeviceEvents);
    ScopedLogCapture log;
    // The list accepts the same function repeatedly, so one callback is enough to fill each
    // remaining slot up to kMaxCallback without a log entry.
    for (uint32_t i = list.GetCount(); i < kMaxCallback; ++i)
        Graphics().RegisterDeviceEventCallback(&OnDeviceEvent);
    EXPECT_TRUE(log.GetEntries().empty());
    // One registration beyond the limit is refused with a single log entry.
    Graphics().RegisterDeviceEventCallback(&OnDeviceEvent);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Callback registration failed. Increase kMaxCallback.", log.GetEntries()[0].message);
    EXPECT_EQ("Runtime/Core/Callbacks/CallbackArray", log.GetEntries()[0].file);
    EXPECT_EQ(191, log.GetEntries()[0].line);
    // The callback went in many times, so it is unregistered until the list no longer holds it.
    // Copies left behind would keep receiving the device events of other tests.
    while (list.IsRegistered(&OnDeviceEvent))
        Graphics().UnregisterDeviceEventCallback(&OnDeviceEvent);
    EXPECT_EQ(before, list.GetCount());
}

void OnCategory(const VuzadProfilerCategoryDesc*, void*) {}

std::vector<std::string> s_Events;
void OnMarkerEvent(const ProfilerMarker* marker, uint16_t event, uint16_t, const void*, void* userData)
{
    // The user data is read as a C string, so a registration that can fire must pass a terminated
    // one. It comes last in the text, which lets a test tell registrations apart by the final
    // character.
    s_Events.push_back(std::string(marker->GetName()) + " " + std::to_string(event) + " " + static_cast<const char*>(userData));
}

TEST(PluginInterfaceProfilerCallbacks, AFifthCategoryCallbackIsRefused)
{
    ASSERT_NE(nullptr, GetProfilerManagerPtr());
    IVuzadProfilerCallbacks& callbacks = GetProfilerCallbacksInterface();
    // Only the addresses matter: they make five registrations of one function distinct by user
    // data.
    static int data[5];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, callbacks.RegisterCreateCategoryCallback(&OnCategory, &data[i])) << i;
    EXPECT_EQ(-1, callbacks.RegisterCreateCategoryCallback(&OnCategory, &data[4]));
    // The refused registration left nothing behind, so there is nothing to remove and the answer
    // is again -1.
    EXPECT_EQ(-1, callbacks.UnregisterCreateCategoryCallback(&OnCategory, &data[4]));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, callbacks.UnregisterCreateCategoryCallback(&OnCategory, &data[i])) << i;
    // The freed slots can be used again, even for the user data that was refused before.
    EXPECT_EQ(0, callbacks.RegisterCreateCategoryCallback(&OnCategory, &data[4]));
    EXPECT_EQ(0, callbacks.UnregisterCreateCategoryCallback(&OnCategory, &data[4]));
}

TEST(PluginInterfaceProfilerCallbacks, MarkerEventsReachTheCallbackAndUnlinkedRecordsGoAtTheSecondFrame)
{
    IVuzadProfilerCallbacks& callbacks = GetProfilerCallbacksInterface();
    static ProfilerMarker marker(0, "PluginInterfaceTestMarker");
    static char a[] = "a";
    static char b[] = "b";
    // Two frames free the records that earlier tests unlinked, so the counts below concern the two
    // records made here.
    ProfilerCallbacksOnFrame();
    ProfilerCallbacksOnFrame();
    const size_t retiredBefore = GetRetiredProfilerMarkerRecordCount();
    EXPECT_EQ(0, callbacks.RegisterMarkerEventCallback(&marker, &OnMarkerEvent, a));
    EXPECT_EQ(0, callbacks.RegisterMarkerEventCallback(&marker, &OnMarkerEvent, b));
    marker.BeginSample();
    EXPECT_EQ(2u, s_Events.size());
    // Removes one registration while the sample is open; the end event must then reach only the
    // one carrying "b".
    EXPECT_EQ(0, callbacks.UnregisterMarkerEventCallback(&marker, &OnMarkerEvent, a));
    s_Events.clear();
    marker.EndSample();
    ASSERT_EQ(1u, s_Events.size());
    EXPECT_EQ('b', s_Events[0].back());
    // With neither marker nor user data given, the callback alone selects what to remove, which
    // here is the remaining "b" record. The repeated call finds none and fails.
    EXPECT_EQ(0, callbacks.UnregisterMarkerEventCallback(nullptr, &OnMarkerEvent, nullptr));
    EXPECT_EQ(-1, callbacks.UnregisterMarkerEventCallback(nullptr, &OnMarkerEvent, nullptr));
    EXPECT_EQ(retiredBefore + 2, GetRetiredProfilerMarkerRecordCount());
    // Both records were unlinked after the latest frame, so this frame must still keep them. The
    // next one frees them, which leaves a thread that was walking the chain a whole frame to move
    // on.
    ProfilerCallbacksOnFrame();
    EXPECT_EQ(retiredBefore + 2, GetRetiredProfilerMarkerRecordCount());
    ProfilerCallbacksOnFrame();
    EXPECT_EQ(0u, GetRetiredProfilerMarkerRecordCount());
    s_Events.clear();
    // The chain is empty now, so a new sample must add no event.
    marker.BeginSample();
    EXPECT_TRUE(s_Events.empty());
}

TEST(PluginInterfaceProfilerCallbacks, V2AddsTwoOperationsThatDoNothing)
{
    IVuzadProfilerCallbacksV2& v2 = GetProfilerCallbacksInterfaceV2();
    EXPECT_EQ(0, v2.Reserved0());
    EXPECT_EQ(0, v2.Reserved1());
    EXPECT_EQ(-1, v2.RegisterCreateThreadCallback(nullptr, nullptr));
}
}

namespace
{
void OnMarkerCreated(const VuzadProfilerMarkerDesc*, void*) {}
void OnFrame(void*) {}

TEST(PluginInterfaceProfilerCallbacks, WithoutAProfilerManagerEveryRegistrationFails)
{
    ASSERT_NE(nullptr, GetProfilerManagerPtr());
    DestroyProfilerManager();
    IVuzadProfilerCallbacks& callbacks = GetProfilerCallbacksInterface();
    static ProfilerMarker marker(0, "PluginInterfaceNoManagerMarker");
    // The answers are collected first and checked only after the manager exists again, so that the
    // period without one is as short as possible.
    const int32_t results[] = {
        callbacks.RegisterCreateCategoryCallback(&OnCategory, nullptr),
        callbacks.RegisterCreateMarkerCallback(&OnMarkerCreated, nullptr),
        callbacks.RegisterMarkerEventCallback(&marker, &OnMarkerEvent, nullptr),
        callbacks.RegisterFrameCallback(&OnFrame, nullptr),
        callbacks.RegisterCreateThreadCallback(nullptr, nullptr),
    };
    CreateProfilerManager();
    for (int32_t result : results)
        EXPECT_EQ(-1, result);
    // A failed registration must not leave a record linked to the marker.
    EXPECT_EQ(nullptr, marker.GetCallbackChain().load());
}
}
