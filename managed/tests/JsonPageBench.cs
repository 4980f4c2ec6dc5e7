using System;
using System.Collections.Generic;

namespace ScriptingTests
{
    // The page record of the JSON benchmark: 40 fields (10 texts, 10 integers, 10 floats, 10
    // booleans) and 5000 strokes, as the app keeps a page's metadata.
    [Serializable]
    public class JsonStroke
    {
        public float x;
        public float y;
        public float pressure;
        public float width;
        public int color;
        public bool erase;
    }

    public class JsonPage
    {
        public string text0 = "page text number";
        public string text1 = "page text number";
        public string text2 = "page text number";
        public string text3 = "page text number";
        public string text4 = "page text number";
        public string text5 = "page text number";
        public string text6 = "page text number";
        public string text7 = "page text number";
        public string text8 = "page text number";
        public string text9 = "page text number";
        public int count0 = -3;
        public int count1 = 997;
        public int count2 = 1997;
        public int count3 = 2997;
        public int count4 = 3997;
        public int count5 = 4997;
        public int count6 = 5997;
        public int count7 = 6997;
        public int count8 = 7997;
        public int count9 = 8997;
        public float scale0 = 0.0f;
        public float scale1 = 0.25f;
        public float scale2 = 0.5f;
        public float scale3 = 0.75f;
        public float scale4 = 1.0f;
        public float scale5 = 1.25f;
        public float scale6 = 1.5f;
        public float scale7 = 1.75f;
        public float scale8 = 2.0f;
        public float scale9 = 2.25f;
        public bool flag0 = false;
        public bool flag1 = true;
        public bool flag2 = false;
        public bool flag3 = true;
        public bool flag4 = false;
        public bool flag5 = true;
        public bool flag6 = false;
        public bool flag7 = true;
        public bool flag8 = false;
        public bool flag9 = true;
        public List<JsonStroke> strokes = new List<JsonStroke>();

        public static JsonPage Make()
        {
            JsonPage page = new JsonPage();
            for (int i = 0; i < 5000; ++i)
                page.strokes.Add(new JsonStroke { x = (i % 1024) * 0.5f, y = (i / 1024) * 0.75f, pressure = 0.125f * (i % 8), width = 3.0f,
                                                  color = unchecked((int)((uint)i * 2654435761u)), erase = i % 17 == 0 });
            return page;
        }
    }
}
