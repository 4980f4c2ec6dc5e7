using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Lays out a string with a set of settings into vertices, character and line records and
    // extents. Unchanged text and settings are not laid out again; the lists are filled on first
    // access after a layout.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;
        private string m_LastString;
        private TextGenerationSettings m_LastSettings;
        private bool m_HasGenerated;
        private TextGenerationError m_LastValid;
        private readonly List<UIVertex> m_Verts;
        private readonly List<UICharInfo> m_Characters;
        private readonly List<UILineInfo> m_Lines;
        private bool m_CachedVerts;
        private bool m_CachedCharacters;
        private bool m_CachedLines;

        public TextGenerator() : this(50)
        {
        }

        public TextGenerator(int initialCapacity)
        {
            m_Ptr = Internal_Create();
            m_Verts = new List<UIVertex>((initialCapacity + 1) * 4);
            m_Characters = new List<UICharInfo>(initialCapacity + 1);
            m_Lines = new List<UILineInfo>(20);
        }

        ~TextGenerator()
        {
            ((IDisposable)this).Dispose();
        }

        void IDisposable.Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Internal_Destroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
        }

        public int characterCountVisible { get { return characterCount - 1; } }

        public Rect rectExtents
        {
            get
            {
                Rect extents;
                get_rectExtents_Injected(out extents);
                return extents;
            }
        }

        public IList<UIVertex> verts
        {
            get
            {
                if (!m_CachedVerts)
                {
                    GetVertices(m_Verts);
                    m_CachedVerts = true;
                }
                return m_Verts;
            }
        }

        public IList<UICharInfo> characters
        {
            get
            {
                if (!m_CachedCharacters)
                {
                    GetCharacters(m_Characters);
                    m_CachedCharacters = true;
                }
                return m_Characters;
            }
        }

        public IList<UILineInfo> lines
        {
            get
            {
                if (!m_CachedLines)
                {
                    GetLines(m_Lines);
                    m_CachedLines = true;
                }
                return m_Lines;
            }
        }

        public void GetVertices(List<UIVertex> vertices)
        {
            GetVerticesInternal(vertices);
        }

        public void GetCharacters(List<UICharInfo> characters)
        {
            GetCharactersInternal(characters);
        }

        public void GetLines(List<UILineInfo> lines)
        {
            GetLinesInternal(lines);
        }

        public void Invalidate()
        {
            m_HasGenerated = false;
        }

        public bool Populate(string str, TextGenerationSettings settings)
        {
            return PopulateWithError(str, settings) == TextGenerationError.None;
        }

        public bool PopulateWithErrors(string str, TextGenerationSettings settings, GameObject context)
        {
            TextGenerationError error = PopulateWithError(str, settings);
            if ((error & TextGenerationError.CustomSizeOnNonDynamicFont) != 0)
                Debug.LogErrorFormat(context, "Font '{0}' is not dynamic: its size cannot be overridden.", settings.font);
            if ((error & TextGenerationError.CustomStyleOnNonDynamicFont) != 0)
                Debug.LogErrorFormat(context, "Font '{0}' is not dynamic: its style cannot be overridden.", settings.font);
            return error == TextGenerationError.None;
        }

        public float GetPreferredWidth(string str, TextGenerationSettings settings)
        {
            settings.horizontalOverflow = 1;
            settings.verticalOverflow = 1;
            settings.updateBounds = true;
            PopulateWithError(str, settings);
            return rectExtents.width;
        }

        public float GetPreferredHeight(string str, TextGenerationSettings settings)
        {
            settings.verticalOverflow = 1;
            settings.updateBounds = true;
            PopulateWithError(str, settings);
            return rectExtents.height;
        }

        private TextGenerationError PopulateWithError(string str, TextGenerationSettings settings)
        {
            if (m_HasGenerated && str == m_LastString && settings.Equals(m_LastSettings))
                return m_LastValid;
            m_LastValid = PopulateAlways(str, settings);
            return m_LastValid;
        }

        private TextGenerationError PopulateAlways(string str, TextGenerationSettings settings)
        {
            m_LastString = str;
            m_HasGenerated = true;
            m_CachedVerts = false;
            m_CachedCharacters = false;
            m_CachedLines = false;
            m_LastSettings = settings;
            TextGenerationSettings validated = ValidatedSettings(settings);
            TextGenerationError error = TextGenerationError.NoFont;
            if (validated.font != null)
            {
                uint engineError = 0;
                Color color = validated.color;
                Populate_Internal_Injected(str, validated.font, ref color, validated.fontSize, validated.scaleFactor, validated.lineSpacing,
                                           validated.fontStyle, validated.richText, validated.resizeTextForBestFit, validated.resizeTextMinSize,
                                           validated.resizeTextMaxSize, validated.verticalOverflow, validated.horizontalOverflow,
                                           validated.updateBounds, validated.textAnchor, validated.generationExtents.x, validated.generationExtents.y,
                                           validated.pivot.x, validated.pivot.y, validated.generateOutOfBounds, validated.alignByGeometry,
                                           out engineError);
                error = (TextGenerationError)engineError;
            }
            m_LastValid = error;
            return error;
        }

        // Size, style and best fit apply to dynamic fonts only; each is removed with a warning.
        private static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings)
        {
            Font font = settings.font;
            bool alive = font != null;
            if (alive && font.dynamic)
                return settings;
            if (settings.fontSize != 0 || settings.fontStyle != FontStyle.Normal)
            {
                if (alive)
                    Debug.LogWarningFormat(font, "Font size and style overrides need a dynamic font; '{0}' is not one.", font.name);
                settings.fontSize = 0;
                settings.fontStyle = FontStyle.Normal;
            }
            if (settings.resizeTextForBestFit)
            {
                if (alive)
                    Debug.LogWarningFormat(font, "Best fit needs a dynamic font; '{0}' is not one.", font.name);
                settings.resizeTextForBestFit = false;
            }
            return settings;
        }
    }
}
