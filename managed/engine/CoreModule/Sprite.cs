namespace VuzadEngine
{
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1,
    }

    // A rectangle of a texture drawn as a 2D picture.
    public partial class Sprite : Object
    {
    }

    // Draws a sprite on its game object.
    public partial class SpriteRenderer : Renderer
    {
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
    }
}
