#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"

namespace
{
// Vertex array objects are used from OpenGL ES 3.1 on.
class ContextGLESTest : public GLESTest
{
protected:
    int32_t RequestedLevel() const override { return kGfxLevelES31; }
};
}

TEST_F(ContextGLESTest, ContextsAreRegisteredOnFirstSightAndTheFirstIsTheMainOne)
{
    ContextMapGLES map(m_Api);
    EXPECT_EQ(kGLESNoContext, map.GetCurrentHandle());
    map.SetActive(kGLESMainContextHandle);
    ASSERT_NE(nullptr, map.GetCurrent());
    ContextGLES* main = map.GetMain();
    EXPECT_EQ(main, map.GetCurrent());
    EXPECT_EQ(kGLESMainContextHandle, main->handle);
    EXPECT_NE(0u, main->vertexArray.name);
    EXPECT_TRUE(m_Api.IsVertexArray(main->vertexArray));

    // Another handle gets a record of its own; the main handle finds the main record again.
    const uint64_t current = m_Api.GetCurrentContext();
    map.SetActive(current);
    EXPECT_EQ(2u, map.GetCount());
    EXPECT_NE(main, map.GetCurrent());
    EXPECT_EQ(main, map.GetMain());
    map.SetActive(kGLESMainContextHandle);
    EXPECT_EQ(main, map.GetCurrent());
    EXPECT_EQ(2u, map.GetCount());
}

TEST_F(GLESTest, BelowOpenGLES31AContextHasNoVertexArray)
{
    ContextMapGLES map(m_Api);
    map.SetActive(kGLESMainContextHandle);
    EXPECT_EQ(0u, map.GetVertexArray().name);
    EXPECT_EQ(kGLESNoContext, map.GetVertexArray().context);
}

TEST_F(ContextGLESTest, ALostVertexArrayIsMadeAgain)
{
    ContextMapGLES map(m_Api);
    map.SetActive(kGLESMainContextHandle);
    GLObjectPair vertexArray = map.GetVertexArray();
    EXPECT_EQ(vertexArray, map.GetVertexArray());
    m_Api.BindVertexArray(GLObjectPair{0, m_Api.GetCurrentContext()});
    m_Api.glDeleteVertexArrays(1, &vertexArray.name);
    ASSERT_FALSE(m_Api.IsVertexArray(vertexArray));
    // The new one is bound at once: GL knows a vertex array only once it was bound, and asking
    // again must not make yet another one.
    const GLObjectPair made = map.GetVertexArray();
    EXPECT_TRUE(m_Api.IsVertexArray(made));
    EXPECT_EQ(made, map.GetCurrent()->vertexArray);
    EXPECT_EQ(made, map.GetVertexArray());
}
