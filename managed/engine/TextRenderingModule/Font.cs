using System;
using System.Runtime.CompilerServices;

// The test assembly reaches the module's internals.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine
{
    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }

    // A font asset: a fixed glyph sheet, or a dynamic font whose texture the engine rebuilds
    // when it needs new glyphs.
    public sealed partial class Font : Object
    {
        public delegate void FontTextureRebuildCallback();

        // Raised with the font after the engine rebuilt a dynamic font's texture.
        public static event Action<Font> textureRebuilt;

        // The font's own rebuild callback; null when unset.
        private FontTextureRebuildCallback m_FontTextureRebuildCallback = null;

        public bool HasCharacter(char c)
        {
            return HasCharacter((int)c);
        }

        // Called by the engine after it rebuilt the font's texture.
        internal static void InvokeTextureRebuilt_Internal(Font font)
        {
            Action<Font> handlers = textureRebuilt;
            if (handlers != null)
                handlers(font);
            if (font.m_FontTextureRebuildCallback != null)
                font.m_FontTextureRebuildCallback();
        }
    }
}
