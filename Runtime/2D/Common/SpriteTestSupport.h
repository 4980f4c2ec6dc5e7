#pragma once
// A fixture of sprites over CPU-side textures on a recording device: full-rectangle sprites made
// as run-time creation makes them, destroyed after the test.
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2DTestSupport.h"

class SpriteTest : public Texture2DCPUTest
{
protected:
    void TearDown() override
    {
        for (Sprite* sprite : m_Sprites)
            DestroySingleObject(sprite);
        Texture2DCPUTest::TearDown();
    }
    // A full-rectangle sprite over rect of the texture with the pivot, as run-time creation makes it.
    Sprite& MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit = 100.0f)
    {
        Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_Sprites.push_back(sprite);
        sprite->m_Rect = rect;
        sprite->m_Pivot = pivot;
        sprite->m_PixelsToUnits = pixelsPerUnit;
        sprite->m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = texture;
        rd.textureRect = rect;
        rd.GenerateFullRectMesh(rect, sprite->m_Offset, pixelsPerUnit);
        return *sprite;
    }
    static std::vector<Vector2f> UVs(const SharedMeshData& mesh)
    {
        std::vector<Vector2f> uvs(mesh.m_VertexData.GetVertexCount());
        for (size_t i = 0; i < uvs.size(); ++i)
            std::memcpy(&uvs[i], mesh.m_VertexData.GetChannelPointer(kVertexAttrTexCoord0, uint32_t(i)), sizeof(Vector2f));
        return uvs;
    }

    std::vector<Sprite*> m_Sprites;
};
