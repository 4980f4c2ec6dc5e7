using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the text rendering module's script calls: each answers a text of what it
    // saw, or "<exception type>|<message>".
    public static class TextRenderingCalls
    {
        static TextGenerator s_Generator;
        static string s_Rebuilt = "";

        static string Describe(Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }

        static TextGenerationSettings Settings(Font font)
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color = Color.white;
            settings.lineSpacing = 1.0f;
            settings.scaleFactor = 1.0f;
            settings.generationExtents = new Vector2(100.0f, 50.0f);
            return settings;
        }

        static object Field(object owner, string name)
        {
            return owner.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(owner);
        }

        // Capacities of the three lists, then the counts before any layout.
        public static string FreshGenerator()
        {
            TextGenerator generator = new TextGenerator();
            List<UIVertex> verts = (List<UIVertex>)Field(generator, "m_Verts");
            List<UICharInfo> characters = (List<UICharInfo>)Field(generator, "m_Characters");
            List<UILineInfo> lines = (List<UILineInfo>)Field(generator, "m_Lines");
            return verts.Capacity + " " + characters.Capacity + " " + lines.Capacity + " " + generator.characterCount + " " +
                   generator.characterCountVisible + " " + generator.lineCount;
        }

        // Lays out "ab" into a list of 20 marked vertices: the list's array is kept, its size is
        // the count and the marks past it stay.
        public static string ReusedList(Font font)
        {
            try
            {
                TextGenerator generator = new TextGenerator();
                generator.Populate("ab", Settings(font));
                List<UIVertex> list = new List<UIVertex>();
                UIVertex marked = UIVertex.simpleVert;
                marked.position = new Vector3(99.0f, 0.0f, 0.0f);
                for (int i = 0; i < 20; ++i)
                    list.Add(marked);
                UIVertex[] before = (UIVertex[])Field(list, "_items");
                generator.GetVertices(list);
                UIVertex[] after = (UIVertex[])Field(list, "_items");
                List<UICharInfo> small = new List<UICharInfo>();
                generator.GetCharacters(small);
                return (ReferenceEquals(before, after) ? "same" : "new") + " " + list.Count + " " + after[19].position.x + " " + small.Count + " " +
                       ((UICharInfo[])Field(small, "_items")).Length;
            }
            catch (Exception e) { return Describe(e); }
        }

        // Lays out "<b>ab</b>" with the rich-text flag's byte as given (a damaged field can leave any
        // byte in it): the visible characters and the vertices.
        public static unsafe string RichTextByte(Font font, int raw)
        {
            TextGenerationSettings settings = Settings(font);
            byte stored = (byte)raw;
            settings.richText = *(bool*)&stored;
            TextGenerator generator = new TextGenerator();
            generator.Populate("<b>ab</b>", settings);
            return generator.characterCountVisible + " " + generator.verts.Count;
        }

        // A generator that laid out "ab", and the count of its vertices read into an empty list (whose
        // array is too short), or the exception the read raised.
        public static TextGenerator LaidOut(Font font)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("ab", Settings(font));
            return generator;
        }

        public static string VerticesIntoAnEmptyList(TextGenerator generator)
        {
            try
            {
                List<UIVertex> list = new List<UIVertex>();
                generator.GetVertices(list);
                return list.Count.ToString();
            }
            catch (Exception e) { return e.GetType().FullName; }
        }

        public static string NullList(Font font)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("ab", Settings(font));
            try
            {
                generator.GetLines(null);
                return "no exception";
            }
            catch (Exception e) { return Describe(e); }
        }

        // Extents with update bounds off, at scale 2.
        public static string Extents(Font font)
        {
            TextGenerator generator = new TextGenerator();
            TextGenerationSettings settings = Settings(font);
            settings.scaleFactor = 2.0f;
            generator.Populate("ab", settings);
            Rect extents = generator.rectExtents;
            return extents.x + " " + extents.y + " " + extents.width.ToString("R") + " " + extents.height.ToString("R");
        }

        public static string NulEndsTheText(Font font)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("ab\0cd", Settings(font));
            return generator.characterCount.ToString();
        }

        // The same text and settings twice (the second with another out-of-bounds flag), then a
        // changed size, then Invalidate: "populate count after each, verts version twice".
        public static int Populate(Font font, string text, int fontSize, bool generateOutOfBounds, bool invalidate)
        {
            if (s_Generator == null)
                s_Generator = new TextGenerator();
            if (invalidate)
                s_Generator.Invalidate();
            TextGenerationSettings settings = Settings(font);
            settings.fontSize = fontSize;
            settings.generateOutOfBounds = generateOutOfBounds;
            return s_Generator.Populate(text, settings) ? 1 : 0;
        }

        // Reads verts twice: the list's version moves once.
        public static string ReadVertsTwice()
        {
            List<UIVertex> list = (List<UIVertex>)Field(s_Generator, "m_Verts");
            int version = (int)Field(list, "_version");
            int count = s_Generator.verts.Count;
            int once = (int)Field(list, "_version");
            s_Generator.verts.ToString();
            int twice = (int)Field(list, "_version");
            return count + " " + (once - version) + " " + (twice - version);
        }

        public static string FontFaces(Font font)
        {
            try { return font.dynamic + " " + font.fontSize + " " + font.HasCharacter('a') + " " + font.HasCharacter('\u4E00') + " " + (font.material == null); }
            catch (Exception e) { return Describe(e); }
        }

        public static void Subscribe()
        {
            s_Rebuilt = "";
            Font.textureRebuilt += OnRebuilt;
        }

        public static string Unsubscribe()
        {
            Font.textureRebuilt -= OnRebuilt;
            return s_Rebuilt;
        }

        static void OnRebuilt(Font font)
        {
            s_Rebuilt += font.name + ";";
        }
    }
}
