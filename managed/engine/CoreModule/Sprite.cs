using System;

namespace VuzadEngine
{
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1,
    }

    // How a sprite was packed into its atlas: only a rectangle-packed sprite keeps its texture
    // rectangle.
    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1,
    }

    // A rectangle of a texture drawn as a 2D picture, with a pivot, a pixel density and a mesh.
    public partial class Sprite : Object
    {
        Sprite()
        {
        }

        // The full form: the rectangle must lie within the texture and the density be positive;
        // a null (or destroyed) texture gives no sprite.
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType,
                                    Vector4 border, bool generateFallbackPhysicsShape)
        {
            if (texture == null)
                return null;
            if (rect.xMax > texture.width || rect.yMax > texture.height)
                throw new ArgumentException(String.Format(
                    "Could not create sprite ({0}, {1}, {2}, {3}) from a {4}x{5} texture.", rect.x, rect.y, rect.width, rect.height, texture.width,
                    texture.height));
            if (pixelsPerUnit <= 0)
                throw new ArgumentException("pixelsPerUnit must be set to a positive non-zero value.");
            return CreateSprite_Injected(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType, ref border, generateFallbackPhysicsShape);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType, Vector4 border)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border, false);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, Vector4.zero, false);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType.Tight, Vector4.zero, false);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType.Tight, Vector4.zero, false);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100.0f, 0, SpriteMeshType.Tight, Vector4.zero, false);
        }

        public Bounds bounds
        {
            get
            {
                Bounds ret = default(Bounds);
                get_bounds_Injected(ref ret);
                return ret;
            }
        }

        public Rect rect
        {
            get
            {
                Rect ret = default(Rect);
                get_rect_Injected(ref ret);
                return ret;
            }
        }

        public Vector4 border
        {
            get
            {
                Vector4 ret = default(Vector4);
                get_border_Injected(ref ret);
                return ret;
            }
        }

        // In pixels.
        public Vector2 pivot
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_pivot_Injected(ref ret);
                return ret;
            }
        }

        public bool packed
        {
            get { return GetPacked() == 1; }
        }

        public SpritePackingMode packingMode
        {
            get { return (SpritePackingMode)GetPackingMode(); }
        }

        // The zero rectangle for a sprite packed other than by rectangle.
        public Rect textureRect
        {
            get
            {
                if (GetPacked() == 1 && GetPackingMode() != (int)SpritePackingMode.Rectangle)
                    return new Rect(0, 0, 0, 0);
                Rect ret = default(Rect);
                GetTextureRect_Injected(ref ret);
                return ret;
            }
        }

        internal Vector4 GetInnerUVs()
        {
            Vector4 ret = default(Vector4);
            GetInnerUVs_Injected(ref ret);
            return ret;
        }

        internal Vector4 GetOuterUVs()
        {
            Vector4 ret = default(Vector4);
            GetOuterUVs_Injected(ref ret);
            return ret;
        }

        internal Vector4 GetPadding()
        {
            Vector4 ret = default(Vector4);
            GetPadding_Injected(ref ret);
            return ret;
        }
    }

    // What the UI system needs of a sprite for sliced images; a null sprite raises
    // NullReferenceException.
    public static class SpriteUtility
    {
        public static Vector4 GetInnerUV(Sprite sprite)
        {
            return sprite.GetInnerUVs();
        }

        public static Vector4 GetOuterUV(Sprite sprite)
        {
            return sprite.GetOuterUVs();
        }

        public static Vector4 GetPadding(Sprite sprite)
        {
            return sprite.GetPadding();
        }

        // The borders on both sides, horizontally and vertically.
        public static Vector2 GetMinSize(Sprite sprite)
        {
            Vector4 border = sprite.border;
            return new Vector2(border.x + border.z, border.y + border.w);
        }
    }

    // Draws a sprite on its game object, tinted by its colour.
    public partial class SpriteRenderer : Renderer
    {
        public Color color
        {
            get
            {
                Color ret = default(Color);
                get_color_Injected(ref ret);
                return ret;
            }
            set { set_color_Injected(ref value); }
        }
    }
}

namespace VuzadEngine.U2D
{
    // A packed set of sprites.
    public partial class SpriteAtlas : Object
    {
    }

    // Hands sprite atlases that are bound late to the engine.
    public partial class SpriteAtlasManager
    {
        // Raised with each tag the engine's sprites wait for, with the call that registers the
        // atlas the listener loads for it.
        public static event Action<string, Action<SpriteAtlas>> atlasRequested;

        // Raised with each atlas the engine registers.
        public static event Action<SpriteAtlas> atlasRegistered;

        // Called by the engine for each requested tag; whether anything listened.
        static bool RequestAtlas(string tag)
        {
            Action<string, Action<SpriteAtlas>> handlers = atlasRequested;
            if (handlers == null)
                return false;
            handlers(tag, Register);
            return true;
        }

        // Called by the engine after it registered an atlas.
        internal static void PostRegisteredAtlas(SpriteAtlas spriteAtlas)
        {
            Action<SpriteAtlas> handlers = atlasRegistered;
            if (handlers != null)
                handlers(spriteAtlas);
        }
    }
}
