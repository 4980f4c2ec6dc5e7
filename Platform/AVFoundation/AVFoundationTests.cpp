#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/AVFoundation/AVFoundation.h"

TEST(AVFoundationStandIn, URLSchemeTakesTheTextBeforeTheColon)
{
    struct Case
    {
        const char* url;
        const char* scheme;
    } cases[] = {{"dedorevuvi:///a/b.mp4", "dedorevuvi"}, {"HTTPS://x", "HTTPS"}, {"/no/scheme", ""}, {":x", ""}, {"1a://x", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(avf::URLScheme(c.url), c.scheme) << c.url;
}

TEST(AVFoundationStandIn, PercentEscapesKeepPathCharactersAndEscapeUtf8)
{
    EXPECT_EQ(avf::AddPercentEscapes("/data/clip 1.mp4"), "/data/clip%201.mp4");
    EXPECT_EQ(avf::AddPercentEscapes("/b\xC3\xA4r"), "/b%C3%A4r");
}

TEST(AVFoundationStandIn, DataRunsItsDeallocatorOnceWhenTheLastHolderLetsGo)
{
    int calls = 0;
    char bytes[4];
    {
        auto data = std::make_shared<avf::Data>(bytes, 4, [&](void* p, size_t n) {
            EXPECT_EQ(p, bytes);
            EXPECT_EQ(n, 4u);
            ++calls;
        });
        avf::ResourceLoadingRequest request("dedorevuvi:///x", false, true, 0, 4);
        request.RespondWithData(data);
        data.reset();
        EXPECT_EQ(calls, 0);
        request.ReleaseResponses();
    }
    EXPECT_EQ(calls, 1);
}

TEST(AVFoundationStandIn, RepeatingTimerFiresAtOnceAndCanCancelItselfFromItsHandler)
{
    std::atomic<int> ticks{0};
    std::unique_ptr<avf::RepeatingTimer> timer;
    std::atomic<bool> done{false};
    timer = std::make_unique<avf::RepeatingTimer>(std::chrono::milliseconds(5), [&]() {
        if (++ticks == 3)
        {
            timer->Cancel();
            done = true;
        }
    });
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), 3);
    timer.reset();
}
