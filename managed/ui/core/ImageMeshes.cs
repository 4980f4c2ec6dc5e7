using System;

namespace VuzadEngine.UI
{
    // The image's meshes, in the local space of its rect transform: a quad or the sprite's own
    // polygon, nine slices, tiles (or one quad over a repeating texture) and the linear and radial
    // fills. Quad corners run (left, bottom), (left, top), (right, top), (right, bottom). The scratch
    // arrays are shared, as images rebuild one after the other on the main thread.
    public partial class ImageGraphic
    {
        // About 65000 vertices at 4 per tile.
        const double kMaxTileVertices = 65000;
        const double kMaxTiles = 16250;
        // The tile budget less the four corner tiles.
        const double kMaxBorderTiles = 16246;

        static readonly Vector2[] s_VertScratch = new Vector2[4];
        static readonly Vector2[] s_UVScratch = new Vector2[4];
        static readonly Vector3[] s_Xy = new Vector3[4];
        static readonly Vector3[] s_Uv = new Vector3[4];

        protected override void OnPopulateMesh(VertexHelper toFill)
        {
            if (activeSprite == null)
            {
                base.OnPopulateMesh(toFill);
                return;
            }
            switch (imageType)
            {
                case ImageType.Simple:
                    if (useSpriteMesh)
                        BuildSpriteMesh(toFill, m_PreserveAspect);
                    else
                        BuildSimpleQuad(toFill, m_PreserveAspect);
                    break;
                case ImageType.Sliced:
                    BuildSliced(toFill);
                    break;
                case ImageType.Tiled:
                    BuildTiled(toFill);
                    break;
                case ImageType.Filled:
                    BuildFilled(toFill, m_PreserveAspect);
                    break;
            }
        }

        // Shrinks the rect to the sprite's aspect ratio, keeping the pivot point in place.
        void PreserveSpriteAspectRatio(ref Rect rect, Vector2 spriteSize)
        {
            float spriteRatio = spriteSize.x / spriteSize.y;
            float rectRatio = rect.width / rect.height;
            Vector2 pivot = rectTransform.pivot;
            if (spriteRatio > rectRatio)
            {
                float oldHeight = rect.height;
                rect.height = rect.width * (1.0f / spriteRatio);
                rect.y += (oldHeight - rect.height) * pivot.y;
            }
            else
            {
                float oldWidth = rect.width;
                rect.width = rect.height * spriteRatio;
                rect.x += (oldWidth - rect.width) * pivot.x;
            }
        }

        // The drawn rect less the sprite's trimmed padding: (left, bottom, right, top).
        Vector4 DrawingDimensions(bool preserve)
        {
            Vector4 padding = SpriteUtility.GetPadding(activeSprite);
            Vector2 size = new Vector2(activeSprite.rect.width, activeSprite.rect.height);
            Rect r = PixelAdjustedRect();
            int spriteW = Mathf.RoundToInt(size.x);
            int spriteH = Mathf.RoundToInt(size.y);
            Vector4 f = new Vector4(padding.x / spriteW, padding.y / spriteH, (spriteW - padding.z) / spriteW, (spriteH - padding.w) / spriteH);
            if (preserve && size.sqrMagnitude > 0.0f)
                PreserveSpriteAspectRatio(ref r, size);
            return new Vector4(r.x + r.width * f.x, r.y + r.height * f.y, r.x + r.width * f.z, r.y + r.height * f.w);
        }

        void BuildSimpleQuad(VertexHelper vh, bool preserve)
        {
            Vector4 v = DrawingDimensions(preserve);
            Vector4 uv = SpriteUtility.GetOuterUV(activeSprite);
            Color32 c = color;
            vh.Clear();
            vh.AddVertex(new Vector3(v.x, v.y), c, new Vector2(uv.x, uv.y));
            vh.AddVertex(new Vector3(v.x, v.w), c, new Vector2(uv.x, uv.w));
            vh.AddVertex(new Vector3(v.z, v.w), c, new Vector2(uv.z, uv.w));
            vh.AddVertex(new Vector3(v.z, v.y), c, new Vector2(uv.z, uv.y));
            vh.AddTriangle(0, 1, 2);
            vh.AddTriangle(2, 3, 0);
        }

        // The sprite's own vertices, scaled from its bounds to the drawn rect.
        void BuildSpriteMesh(VertexHelper vh, bool preserve)
        {
            Sprite s = activeSprite;
            Vector2 spriteSize = new Vector2(s.rect.width, s.rect.height);
            Vector2 spritePivot = s.pivot / spriteSize;
            Vector2 rectPivot = rectTransform.pivot;
            Rect r = PixelAdjustedRect();
            if (preserve && spriteSize.sqrMagnitude > 0.0f)
                PreserveSpriteAspectRatio(ref r, spriteSize);
            Vector2 drawSize = new Vector2(r.width, r.height);
            Vector3 bounds = s.bounds.size;
            Vector2 offset = (rectPivot - spritePivot) * drawSize;
            Color32 c = color;
            vh.Clear();
            Vector2[] vertices = s.vertices;
            Vector2[] uvs = s.uv;
            for (int i = 0; i < vertices.Length; ++i)
                vh.AddVertex(new Vector3((vertices[i].x / bounds.x) * drawSize.x - offset.x, (vertices[i].y / bounds.y) * drawSize.y - offset.y), c, uvs[i]);
            ushort[] triangles = s.triangles;
            for (int i = 0; i < triangles.Length; i += 3)
                vh.AddTriangle(triangles[i + 0], triangles[i + 1], triangles[i + 2]);
        }

        void BuildSliced(VertexHelper vh)
        {
            if (!hasBorder)
            {
                BuildSimpleQuad(vh, false);
                return;
            }
            Vector4 outer = SpriteUtility.GetOuterUV(activeSprite);
            Vector4 inner = SpriteUtility.GetInnerUV(activeSprite);
            Vector4 padding = SpriteUtility.GetPadding(activeSprite);
            Vector4 border = activeSprite.border;
            Rect r = PixelAdjustedRect();
            Vector4 adjustedBorders = AdjustedBorders(border / multipliedPixelsPerUnit, r);
            padding = padding / multipliedPixelsPerUnit;

            s_VertScratch[0] = new Vector2(padding.x, padding.y);
            s_VertScratch[3] = new Vector2(r.width - padding.z, r.height - padding.w);
            s_VertScratch[1] = new Vector2(adjustedBorders.x, adjustedBorders.y);
            s_VertScratch[2] = new Vector2(r.width - adjustedBorders.z, r.height - adjustedBorders.w);
            for (int i = 0; i < 4; ++i)
                s_VertScratch[i] += new Vector2(r.x, r.y);

            s_UVScratch[0] = new Vector2(outer.x, outer.y);
            s_UVScratch[1] = new Vector2(inner.x, inner.y);
            s_UVScratch[2] = new Vector2(inner.z, inner.w);
            s_UVScratch[3] = new Vector2(outer.z, outer.w);

            Color32 c = color;
            vh.Clear();
            for (int x = 0; x < 3; ++x)
            {
                int x2 = x + 1;
                for (int y = 0; y < 3; ++y)
                {
                    if (!m_FillCenter && x == 1 && y == 1)
                        continue;
                    int y2 = y + 1;
                    AppendQuad(vh, new Vector2(s_VertScratch[x].x, s_VertScratch[y].y), new Vector2(s_VertScratch[x2].x, s_VertScratch[y2].y), c,
                               new Vector2(s_UVScratch[x].x, s_UVScratch[y].y), new Vector2(s_UVScratch[x2].x, s_UVScratch[y2].y));
                }
            }
        }

        // Borders scaled with the pixel adjustment of the rect and, where the two borders of an axis
        // are wider than the rect, shrunk to meet in the middle.
        Vector4 AdjustedBorders(Vector4 border, Rect adjustedRect)
        {
            Rect originalRect = rectTransform.rect;
            for (int axis = 0; axis <= 1; axis++)
            {
                float originalSize = originalRect.size[axis];
                float adjustedSize = adjustedRect.size[axis];
                if (originalSize != 0)
                {
                    float k = adjustedSize / originalSize;
                    border[axis] *= k;
                    border[axis + 2] *= k;
                }
                float combined = border[axis] + border[axis + 2];
                if (adjustedSize < combined && combined != 0)
                {
                    float k = adjustedSize / combined;
                    border[axis] *= k;
                    border[axis + 2] *= k;
                }
            }
            return border;
        }

        void BuildTiled(VertexHelper vh)
        {
            Sprite s = activeSprite;
            Vector4 outer = SpriteUtility.GetOuterUV(s);
            Vector4 inner = SpriteUtility.GetInnerUV(s);
            Vector4 border = s.border;
            Vector2 spriteSize = new Vector2(s.rect.width, s.rect.height);
            Rect r = PixelAdjustedRect();
            float m = multipliedPixelsPerUnit;
            float tileWidth = (spriteSize.x - border.x - border.z) / m;
            float tileHeight = (spriteSize.y - border.y - border.w) / m;
            border = AdjustedBorders(border / m, r);

            Vector2 uvMin = new Vector2(inner.x, inner.y);
            Vector2 uvMax = new Vector2(inner.z, inner.w);
            float xMin = border.x;
            float xMax = r.width - border.z;
            float yMin = border.y;
            float yMax = r.height - border.w;
            vh.Clear();
            Vector2 clipped = uvMax;
            if (tileWidth <= 0)
                tileWidth = xMax - xMin;
            if (tileHeight <= 0)
                tileHeight = yMax - yMin;

            bool bordered = hasBorder;
            if (!(bordered || s.packed || s.texture.wrapMode != TextureWrapMode.Repeat))
            {
                // One quad: the texture's repeat wrap mode does the tiling.
                if (m_FillCenter)
                {
                    Vector2 scale = new Vector2((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
                    AppendQuad(vh, new Vector2(xMin, yMin) + r.position, new Vector2(xMax, yMax) + r.position, color, Vector2.Scale(uvMin, scale),
                               Vector2.Scale(uvMax, scale));
                }
                return;
            }

            long nTilesW = 0;
            long nTilesH = 0;
            if (m_FillCenter)
            {
                nTilesW = (long)Math.Ceiling((xMax - xMin) / tileWidth);
                nTilesH = (long)Math.Ceiling((yMax - yMin) / tileHeight);
                double vertexCount = bordered ? (nTilesW + 2.0) * (nTilesH + 2.0) * 4.0 : nTilesW * nTilesH * 4.0;
                if (vertexCount > kMaxTileVertices)
                {
                    LogTooManyTiles();
                    double ratio = bordered ? (double)(nTilesW + 2) / (nTilesH + 2) : (double)nTilesW / nTilesH;
                    double targetTilesW = Math.Sqrt(kMaxTiles / ratio);
                    double targetTilesH = targetTilesW * ratio;
                    if (bordered)
                    {
                        targetTilesW -= 2;
                        targetTilesH -= 2;
                    }
                    nTilesW = (long)Math.Floor(targetTilesW);
                    nTilesH = (long)Math.Floor(targetTilesH);
                    tileWidth = (xMax - xMin) / nTilesW;
                    tileHeight = (yMax - yMin) / nTilesH;
                }
            }
            else if (bordered)
            {
                nTilesW = (long)Math.Ceiling((xMax - xMin) / tileWidth);
                nTilesH = (long)Math.Ceiling((yMax - yMin) / tileHeight);
                double vertexCount = (nTilesH + nTilesW + 2.0) * 2.0 * 4.0;
                if (vertexCount > kMaxTileVertices)
                {
                    LogTooManyTiles();
                    double ratio = (double)nTilesW / nTilesH;
                    double targetTilesW = kMaxBorderTiles / (2 * (1.0 + ratio));
                    double targetTilesH = targetTilesW * ratio;
                    nTilesW = (long)Math.Floor(targetTilesW);
                    nTilesH = (long)Math.Floor(targetTilesH);
                    tileWidth = (xMax - xMin) / nTilesW;
                    tileHeight = (yMax - yMin) / nTilesH;
                }
            }

            Color32 c = color;
            Vector2 origin = r.position;
            if (m_FillCenter)
            {
                for (long j = 0; j < nTilesH; j++)
                {
                    float y1 = yMin + j * tileHeight;
                    float y2 = yMin + (j + 1) * tileHeight;
                    ClipTile(ref y2, y1, yMax, uvMin.y, uvMax.y, ref clipped.y);
                    clipped.x = uvMax.x;
                    for (long i = 0; i < nTilesW; i++)
                    {
                        float x1 = xMin + i * tileWidth;
                        float x2 = xMin + (i + 1) * tileWidth;
                        ClipTile(ref x2, x1, xMax, uvMin.x, uvMax.x, ref clipped.x);
                        AppendQuad(vh, new Vector2(x1, y1) + origin, new Vector2(x2, y2) + origin, c, uvMin, clipped);
                    }
                }
            }
            if (!bordered)
                return;

            clipped = uvMax;
            for (long j = 0; j < nTilesH; j++)
            {
                float y1 = yMin + j * tileHeight;
                float y2 = yMin + (j + 1) * tileHeight;
                ClipTile(ref y2, y1, yMax, uvMin.y, uvMax.y, ref clipped.y);
                AppendQuad(vh, new Vector2(0, y1) + origin, new Vector2(xMin, y2) + origin, c, new Vector2(outer.x, uvMin.y),
                           new Vector2(uvMin.x, clipped.y));
                AppendQuad(vh, new Vector2(xMax, y1) + origin, new Vector2(r.width, y2) + origin, c, new Vector2(uvMax.x, uvMin.y),
                           new Vector2(outer.z, clipped.y));
            }
            clipped = uvMax;
            for (long i = 0; i < nTilesW; i++)
            {
                float x1 = xMin + i * tileWidth;
                float x2 = xMin + (i + 1) * tileWidth;
                ClipTile(ref x2, x1, xMax, uvMin.x, uvMax.x, ref clipped.x);
                AppendQuad(vh, new Vector2(x1, 0) + origin, new Vector2(x2, yMin) + origin, c, new Vector2(uvMin.x, outer.y),
                           new Vector2(clipped.x, uvMin.y));
                AppendQuad(vh, new Vector2(x1, yMax) + origin, new Vector2(x2, r.height) + origin, c, new Vector2(uvMin.x, uvMax.y),
                           new Vector2(clipped.x, outer.w));
            }

            AppendQuad(vh, new Vector2(0, 0) + origin, new Vector2(xMin, yMin) + origin, c, new Vector2(outer.x, outer.y), new Vector2(uvMin.x, uvMin.y));
            AppendQuad(vh, new Vector2(xMax, 0) + origin, new Vector2(r.width, yMin) + origin, c, new Vector2(uvMax.x, outer.y),
                       new Vector2(outer.z, uvMin.y));
            AppendQuad(vh, new Vector2(0, yMax) + origin, new Vector2(xMin, r.height) + origin, c, new Vector2(outer.x, uvMax.y),
                       new Vector2(uvMin.x, outer.w));
            AppendQuad(vh, new Vector2(xMax, yMax) + origin, new Vector2(r.width, r.height) + origin, c, new Vector2(uvMax.x, uvMax.y),
                       new Vector2(outer.z, outer.w));
        }

        // A tile that runs past the end is cut there, and its texture end with it.
        static void ClipTile(ref float end, float start, float limit, float uvStart, float uvEnd, ref float clippedUV)
        {
            if (end <= limit)
                return;
            clippedUV = uvStart + (uvEnd - uvStart) * (limit - start) / (end - start);
            end = limit;
        }

        void LogTooManyTiles()
        {
            Debug.LogError("Image \"" + name + "\" would need more than 65000 vertices for its tiles, so its tiles are drawn larger. A sprite without border " +
                               "and packing whose texture repeats is tiled with one quad, without this limit.",
                           this);
        }

        static void AppendQuad(VertexHelper vh, Vector3[] positions, Color32 c, Vector3[] uvs)
        {
            int start = vh.vertexCount;
            for (int i = 0; i < 4; ++i)
                vh.AddVertex(positions[i], c, uvs[i]);
            vh.AddTriangle(start, start + 1, start + 2);
            vh.AddTriangle(start + 2, start + 3, start);
        }

        static void AppendQuad(VertexHelper vh, Vector2 posMin, Vector2 posMax, Color32 c, Vector2 uvMin, Vector2 uvMax)
        {
            int start = vh.vertexCount;
            vh.AddVertex(new Vector3(posMin.x, posMin.y, 0), c, new Vector2(uvMin.x, uvMin.y));
            vh.AddVertex(new Vector3(posMin.x, posMax.y, 0), c, new Vector2(uvMin.x, uvMax.y));
            vh.AddVertex(new Vector3(posMax.x, posMax.y, 0), c, new Vector2(uvMax.x, uvMax.y));
            vh.AddVertex(new Vector3(posMax.x, posMin.y, 0), c, new Vector2(uvMax.x, uvMin.y));
            vh.AddTriangle(start, start + 1, start + 2);
            vh.AddTriangle(start + 2, start + 3, start);
        }

        // Sets the fill scratch to the part [fx0, fx1] x [fy0, fy1] of the drawn rect and its texture.
        static void SetFillPart(Vector4 v, Vector4 uv, float fx0, float fx1, float fy0, float fy1)
        {
            s_Xy[0].x = s_Xy[1].x = Mathf.Lerp(v.x, v.z, fx0);
            s_Xy[2].x = s_Xy[3].x = Mathf.Lerp(v.x, v.z, fx1);
            s_Xy[0].y = s_Xy[3].y = Mathf.Lerp(v.y, v.w, fy0);
            s_Xy[1].y = s_Xy[2].y = Mathf.Lerp(v.y, v.w, fy1);
            s_Uv[0].x = s_Uv[1].x = Mathf.Lerp(uv.x, uv.z, fx0);
            s_Uv[2].x = s_Uv[3].x = Mathf.Lerp(uv.x, uv.z, fx1);
            s_Uv[0].y = s_Uv[3].y = Mathf.Lerp(uv.y, uv.w, fy0);
            s_Uv[1].y = s_Uv[2].y = Mathf.Lerp(uv.y, uv.w, fy1);
        }

        void BuildFilled(VertexHelper vh, bool preserve)
        {
            vh.Clear();
            if (m_FillAmount < 0.001f)
                return;
            Vector4 v = DrawingDimensions(preserve);
            Vector4 outer = SpriteUtility.GetOuterUV(activeSprite);
            float tx0 = outer.x;
            float ty0 = outer.y;
            float tx1 = outer.z;
            float ty1 = outer.w;

            if (m_FillMethod == FillMethod.Horizontal || m_FillMethod == FillMethod.Vertical)
            {
                if (m_FillMethod == FillMethod.Horizontal)
                {
                    float fill = (tx1 - tx0) * m_FillAmount;
                    if (m_FillOrigin == 1)
                    {
                        v.x = v.z - (v.z - v.x) * m_FillAmount;
                        tx0 = tx1 - fill;
                    }
                    else
                    {
                        v.z = v.x + (v.z - v.x) * m_FillAmount;
                        tx1 = tx0 + fill;
                    }
                }
                else
                {
                    float fill = (ty1 - ty0) * m_FillAmount;
                    if (m_FillOrigin == 1)
                    {
                        v.y = v.w - (v.w - v.y) * m_FillAmount;
                        ty0 = ty1 - fill;
                    }
                    else
                    {
                        v.w = v.y + (v.w - v.y) * m_FillAmount;
                        ty1 = ty0 + fill;
                    }
                }
            }

            s_Xy[0] = new Vector2(v.x, v.y);
            s_Xy[1] = new Vector2(v.x, v.w);
            s_Xy[2] = new Vector2(v.z, v.w);
            s_Xy[3] = new Vector2(v.z, v.y);
            s_Uv[0] = new Vector2(tx0, ty0);
            s_Uv[1] = new Vector2(tx0, ty1);
            s_Uv[2] = new Vector2(tx1, ty1);
            s_Uv[3] = new Vector2(tx1, ty0);

            Color32 c = color;
            if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod.Horizontal || m_FillMethod == FillMethod.Vertical)
            {
                AppendQuad(vh, s_Xy, c, s_Uv);
                return;
            }
            Vector4 uvRect = new Vector4(tx0, ty0, tx1, ty1);
            if (m_FillMethod == FillMethod.Radial90)
            {
                if (RadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, m_FillOrigin))
                    AppendQuad(vh, s_Xy, c, s_Uv);
            }
            else if (m_FillMethod == FillMethod.Radial180)
            {
                for (int side = 0; side < 2; ++side)
                {
                    int even = m_FillOrigin > 1 ? 1 : 0;
                    if (m_FillOrigin == 0 || m_FillOrigin == 2)
                    {
                        if (side == even)
                            SetFillPart(v, uvRect, 0f, 0.5f, 0f, 1f);
                        else
                            SetFillPart(v, uvRect, 0.5f, 1f, 0f, 1f);
                    }
                    else
                    {
                        if (side == even)
                            SetFillPart(v, uvRect, 0f, 1f, 0.5f, 1f);
                        else
                            SetFillPart(v, uvRect, 0f, 1f, 0f, 0.5f);
                    }
                    float f = m_FillClockwise ? m_FillAmount * 2f - side : m_FillAmount * 2f - (1 - side);
                    if (RadialCut(s_Xy, s_Uv, Mathf.Clamp(f, 0f, 1f), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                        AppendQuad(vh, s_Xy, c, s_Uv);
                }
            }
            else if (m_FillMethod == FillMethod.Radial360)
            {
                for (int corner = 0; corner < 4; ++corner)
                {
                    float fx0 = corner < 2 ? 0f : 0.5f;
                    float fy0 = corner == 0 || corner == 3 ? 0f : 0.5f;
                    SetFillPart(v, uvRect, fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
                    int k = (corner + m_FillOrigin) % 4;
                    float f = m_FillClockwise ? m_FillAmount * 4f - k : m_FillAmount * 4f - (3 - k);
                    if (RadialCut(s_Xy, s_Uv, Mathf.Clamp(f, 0f, 1f), m_FillClockwise, (corner + 2) % 4))
                        AppendQuad(vh, s_Xy, c, s_Uv);
                }
            }
        }

        // Cuts a quad along the ray from the given corner at the fill's angle; false when nothing
        // of it is left.
        static bool RadialCut(Vector3[] xy, Vector3[] uv, float fill, bool invert, int corner)
        {
            if (fill < 0.001f)
                return false;
            if ((corner & 1) == 1)
                invert = !invert;
            if (!invert && fill > 0.999f)
                return true;
            float angle = Mathf.Clamp(fill, 0f, 1f);
            if (invert)
                angle = 1f - angle;
            angle *= 1.5707964f;
            float cos = Mathf.Cos(angle);
            float sin = Mathf.Sin(angle);
            RadialCutCorners(xy, cos, sin, invert, corner);
            RadialCutCorners(uv, cos, sin, invert, corner);
            return true;
        }

        static void RadialCutCorners(Vector3[] xy, float cos, float sin, bool invert, int corner)
        {
            int i0 = corner;
            int i1 = (corner + 1) % 4;
            int i2 = (corner + 2) % 4;
            int i3 = (corner + 3) % 4;
            if ((corner & 1) == 1)
            {
                if (sin > cos)
                {
                    cos /= sin;
                    sin = 1f;
                    if (invert)
                    {
                        xy[i1].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i2].x = xy[i1].x;
                    }
                }
                else if (cos > sin)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!invert)
                    {
                        xy[i2].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i3].y = xy[i2].y;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (!invert)
                    xy[i3].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
                else
                    xy[i1].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
            }
            else
            {
                if (cos > sin)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!invert)
                    {
                        xy[i1].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                        xy[i2].y = xy[i1].y;
                    }
                }
                else if (sin > cos)
                {
                    cos /= sin;
                    sin = 1f;
                    if (invert)
                    {
                        xy[i2].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
                        xy[i3].x = xy[i2].x;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (invert)
                    xy[i3].y = Mathf.Lerp(xy[i0].y, xy[i2].y, sin);
                else
                    xy[i1].x = Mathf.Lerp(xy[i0].x, xy[i2].x, cos);
            }
        }
    }
}
