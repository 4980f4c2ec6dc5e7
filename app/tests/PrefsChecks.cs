using System;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The typed store over the engine's preference store: the records' bytes, the integer
    // entries, fallbacks and the corrupt entries.
    public static class PrefsChecks
    {
        static byte[] Record(string key)
        {
            return Convert.FromBase64String(PlayerPrefs.GetString(key));
        }

        static string Hex(byte[] bytes)
        {
            return BitConverter.ToString(bytes);
        }

        // Three floats are marker 0 and 12 bytes, least significant first, 20 Base64 characters;
        // a vector is the same float record, not a one-element vector array.
        public static string FloatRecords()
        {
            PrefsStore.SetFloatArray("t.floats", new float[] { 1.0f, -2.5f, 0.0f });
            string text = PlayerPrefs.GetString("t.floats");
            byte[] record = Record("t.floats");
            string failure = First(Expect(text.Length == 20, "the text of 3 floats is " + text),
                                   Expect(Hex(record) == "00-00-00-80-3F-00-00-20-C0-00-00-00-00", "3 floats are " + Hex(record)));
            if (failure != "")
                return failure;
            float[] back = PrefsStore.GetFloatArray("t.floats");
            if (back.Length != 3 || back[0] != 1.0f || back[1] != -2.5f || back[2] != 0.0f)
                return "3 floats read back as " + Joined(back);
            PrefsStore.SetVector2("t.vector", new Vector2(3.0f, 4.0f));
            Vector2 vector = PrefsStore.GetVector2("t.vector");
            return First(Expect(Record("t.vector")[0] == 0 && Record("t.vector").Length == 9, "a vector is " + Hex(Record("t.vector"))),
                         Expect(vector.x == 3.0f && vector.y == 4.0f, "the vector reads back as " + vector.x + " " + vector.y),
                         Expect(PrefsStore.GetVector2Array("t.vector").Length == 0, "a vector reads as a vector array"));
        }

        public static string IntegerEntries()
        {
            PrefsStore.SetLong("t.long", 4294967296L);
            string failure = First(Expect(PlayerPrefs.GetInt("t.long_low") == 0 && PlayerPrefs.GetInt("t.long_high") == 1,
                                          "2^32 stores " + PlayerPrefs.GetInt("t.long_low") + " and " + PlayerPrefs.GetInt("t.long_high")),
                                   Expect(PrefsStore.GetLong("t.long") == 4294967296L, "2^32 reads back as " + PrefsStore.GetLong("t.long")));
            if (failure != "")
                return failure;
            PrefsStore.SetLong("t.long", -1L);
            PlayerPrefs.SetInt("t.two", 2);
            return First(Expect(PlayerPrefs.GetInt("t.long_low") == -1 && PlayerPrefs.GetInt("t.long_high") == -1, "-1 is not stored as -1 twice"),
                         Expect(PrefsStore.GetLong("t.long") == -1L, "-1 reads back as " + PrefsStore.GetLong("t.long")),
                         Expect(PrefsStore.GetLong("t.nolong", -5000000000L) == -5000000000L, "a missing long does not read its default"),
                         Expect(PrefsStore.SetBool("t.bool", true) && PrefsStore.GetBool("t.bool"), "true is not kept"),
                         Expect(!PrefsStore.GetBool("t.two"), "an entry of 2 reads as true"),
                         Expect(PrefsStore.GetBool("t.nobool", true), "a missing bool does not read its default"));
        }

        // Ten booleans: marker 2, the count 10 least significant byte first, two bytes of bits.
        public static string BoolRecords()
        {
            bool[] values = { true, false, true, true, false, false, false, false, false, true };
            PrefsStore.SetBoolArray("t.bools", values);
            byte[] record = Record("t.bools");
            bool[] back = PrefsStore.GetBoolArray("t.bools");
            string failure = First(Expect(Hex(record) == "02-0A-00-00-00-0D-02", "ten booleans are " + Hex(record)),
                                   Expect(Joined(back) == Joined(values), "ten booleans read back as " + Joined(back)));
            if (failure != "")
                return failure;
            PlayerPrefs.SetString("t.negative", Convert.ToBase64String(new byte[] { 2, 0xFF, 0xFF, 0xFF, 0xFF, 1 }));
            return Expect(PrefsStore.GetBoolArray("t.negative").Length == 0, "a negative count reads as booleans");
        }

        // Lengths 0, 2 and 255 are stored; an element of 256 is refused and nothing is stored; an
        // element holding the separator reads back whole.
        public static string StringRecords()
        {
            string longest = new string('x', 255);
            string[] values = { "", "a|", longest };
            bool stored = PrefsStore.SetStringArray("t.strings", values);
            string text = PlayerPrefs.GetString("t.strings");
            byte[] record = Convert.FromBase64String(text.Substring(0, text.IndexOf('|')));
            string[] back = PrefsStore.GetStringArray("t.strings");
            string failure = First(Expect(stored && Hex(record) == "03-00-02-FF", "the lengths are " + Hex(record)),
                                   Expect(back.Length == 3 && back[0] == "" && back[1] == "a|" && back[2] == longest, "the strings read back as " + Joined(back)));
            if (failure != "")
                return failure;
            bool refused = !PrefsStore.SetStringArray("t.refused", new string[] { "a", new string('y', 256) });
            bool nullRefused = !PrefsStore.SetStringArray("t.refused", new string[] { null });
            return Expect(refused && nullRefused && !PlayerPrefs.HasKey("t.refused"), "a 256-character or null element was stored");
        }

        // Malformed entries read as the fallback with an error; missing keys read as the
        // fallback, or the caller's default, with none.
        public static string FallbacksAndCorruptEntries()
        {
            PlayerPrefs.SetString("t.short", Convert.ToBase64String(new byte[] { 1, 2, 3 }));
            PlayerPrefs.SetString("t.empty", "");
            PlayerPrefs.SetString("t.nobase64", "not*base64!");
            PlayerPrefs.SetString("t.nostrings", "not*base64!|abc");
            Color missing = PrefsStore.GetColor("t.nocolor");
            Quaternion identity = PrefsStore.GetQuaternion("t.noquaternion");
            int[] defaulted = PrefsStore.GetIntArray("t.noints", 7, 3);
            return First(Expect(PrefsStore.GetIntArray("t.short").Length == 0, "a record of 3 bytes reads as integers"),
                         Expect(PrefsStore.GetIntArray("t.empty").Length == 0, "an empty entry reads as integers"),
                         Expect(PrefsStore.GetIntArray("t.short", 7, 3).Length == 0, "a corrupt entry reads as the default"),
                         Expect(PrefsStore.GetFloatArray("t.nobase64").Length == 0, "text that is no Base64 reads as floats"),
                         Expect(PrefsStore.GetBoolArray("t.nobase64").Length == 0, "text that is no Base64 reads as booleans"),
                         Expect(PrefsStore.GetStringArray("t.nostrings").Length == 0, "text that is no Base64 reads as strings"),
                         Expect(PrefsStore.GetVector3("t.nobase64", Vector3.one) == Vector3.zero, "a corrupt vector reads as the default"),
                         Expect(missing.r == 0 && missing.g == 0 && missing.b == 0 && missing.a == 0, "a missing colour is not all zero"),
                         Expect(identity.x == 0 && identity.y == 0 && identity.z == 0 && identity.w == 1, "a missing rotation is not the identity"),
                         Expect(Joined(defaulted) == "7 7 7", "a missing array reads as " + Joined(defaulted)));
        }
    }
}
