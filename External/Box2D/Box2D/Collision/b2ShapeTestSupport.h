#pragma once
// Test helper: convex polygons built from counter-clockwise points, with their side normals and
// area centroid.
#include <initializer_list>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"

namespace b2_test
{
inline b2PolygonShape MakePolygon(std::initializer_list<b2Vector> points, float radius)
{
    b2PolygonShape polygon;
    polygon.m_Radius = radius;
    polygon.m_Count = 0;
    for (const b2Vector& point : points)
        polygon.m_Vertices[polygon.m_Count++] = point;
    for (int32_t i = 0; i < polygon.m_Count; ++i)
    {
        const b2Vector edge = polygon.m_Vertices[i + 1 < polygon.m_Count ? i + 1 : 0] - polygon.m_Vertices[i];
        b2Vector normal(edge.y, -edge.x);
        normal.Normalize();
        polygon.m_Normals[i] = normal;
    }
    b2ShapeMassData mass;
    polygon.ComputeMassData(mass, 1.0f);
    polygon.m_Centroid = mass.m_Centre;
    return polygon;
}

// A box of half extents hx, hy about the centre.
inline b2PolygonShape MakeBox(float hx, float hy, float radius, b2Vector centre = b2Vector(0.0f, 0.0f))
{
    return MakePolygon({centre + b2Vector(-hx, -hy), centre + b2Vector(hx, -hy), centre + b2Vector(hx, hy), centre + b2Vector(-hx, hy)}, radius);
}
}
