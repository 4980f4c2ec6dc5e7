#pragma once
// Test helper: a test program's X server as a GoogleTest environment. Before the first test the
// server starts (XvfbServer), then the host options given are taken (texts that live for the
// program) and the started step runs; after the last test the stopping step runs.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/EAGL/XvfbTestSupport.h"
#include "Platform/Host/Host.h"

class XvfbTestEnvironment : public testing::Environment
{
public:
    // started: false with the reason fails the set-up.
    explicit XvfbTestEnvironment(std::vector<const char*> hostOptions = {}, std::function<bool(std::string&)> started = {},
                                 std::function<void()> stopping = {})
        : m_Arguments(std::move(hostOptions))
        , m_Started(std::move(started))
        , m_Stopping(std::move(stopping))
    {
        m_Arguments.insert(m_Arguments.begin(), "test");
        m_Arguments.push_back(nullptr);
    }
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Server.Start(error)) << error;
        int argc = int(m_Arguments.size()) - 1;
        if (argc > 1)
            HostConsumeOptions(argc, m_Arguments.data());
        if (m_Started)
        {
            ASSERT_TRUE(m_Started(error)) << error;
        }
    }
    void TearDown() override
    {
        if (m_Stopping)
            m_Stopping();
    }

private:
    XvfbServer m_Server;
    std::vector<const char*> m_Arguments;
    std::function<bool(std::string&)> m_Started;
    std::function<void()> m_Stopping;
};
