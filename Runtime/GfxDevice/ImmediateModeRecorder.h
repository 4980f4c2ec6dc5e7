#pragma once
// The device's immediate-mode recorder in its least form: whether a primitive is open, its type,
// the current vertex attributes and the vertices collected since it opened.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ImmediateVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBAf color;
    Vector3f texCoords[8];
};

struct ImmediateModeRecorder
{
    static constexpr int kTexCoordUnits = 8;

    explicit ImmediateModeRecorder(MemLabelId label)
        : m_Vertices(label)
    {
        ResetAttributes();
    }
    // Normal and texture coordinates 0, colour white.
    void ResetAttributes()
    {
        m_Current.position = Vector3f(0.0f, 0.0f, 0.0f);
        m_Current.normal = Vector3f(0.0f, 0.0f, 0.0f);
        m_Current.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (Vector3f& t : m_Current.texCoords)
            t = Vector3f(0.0f, 0.0f, 0.0f);
    }

    bool m_Open = false;
    uint32_t m_PrimitiveType = 0;
    uint32_t m_Mode = 0;
    ImmediateVertex m_Current;
    dynamic_array<ImmediateVertex> m_Vertices;
};
