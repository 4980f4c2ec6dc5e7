using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;

namespace PictureBook
{
    // The type marker, byte 0 of every record the typed store keeps.
    public enum PrefsArrayType
    {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7,
    }

    // Typed values over the preference store, which holds only integers and strings. Booleans
    // and 64-bit integers are integer entries; everything else is the Base64 text of a record
    // that starts with its type marker, values 4 bytes each, least significant byte first.
    // One thread at a time: the cursor and scratch block are shared by every call.
    public static class PrefsStore
    {
        const string kLowSuffix = "_low";
        const string kHighSuffix = "_high";
        // Never a Base64 character: the reader cuts the record's text at its first occurrence.
        const char kSeparator = '|';
        const int kMaxStringLength = 255;
        const string kCorruptText = "The preference entry is corrupt: ";
        const string kWrongTypeText = " does not hold an array of type ";
        const string kWrongTypeEnd = ".";
        const string kNotBoolText = " does not hold a boolean array.";
        const string kNotStringText = " does not hold a string array.";
        const string kNullElementText = "A null string cannot be stored in the string array ";
        const string kTooLongText = "A string longer than 255 characters cannot be stored in the string array ";
        const string kHoldsText = " holds an array of type ";
        const string kHoldsEnd = ".";

        static int s_LowIndex;
        static int s_MiddleIndex;
        static int s_Cursor;
        static byte[] s_Block;

        public static bool SetBool(string key, bool value)
        {
            try
            {
                PlayerPrefs.SetInt(key, value ? 1 : 0);
                return true;
            }
            catch (Exception)
            {
                return false;
            }
        }

        public static bool GetBool(string key)
        {
            return PlayerPrefs.GetInt(key) == 1;
        }

        public static bool GetBool(string key, bool defaultValue)
        {
            return PlayerPrefs.GetInt(key, defaultValue ? 1 : 0) == 1;
        }

        // Two integer entries; a refusal of the store is raised to the caller.
        public static void SetLong(string key, long value)
        {
            int low, high;
            SplitLong(value, out low, out high);
            PlayerPrefs.SetInt(key + kLowSuffix, low);
            PlayerPrefs.SetInt(key + kHighSuffix, high);
        }

        public static long GetLong(string key)
        {
            return GetLong(key, 0L);
        }

        public static long GetLong(string key, long defaultValue)
        {
            int lowDefault, highDefault;
            SplitLong(defaultValue, out lowDefault, out highDefault);
            int low = PlayerPrefs.GetInt(key + kLowSuffix, lowDefault);
            int high = PlayerPrefs.GetInt(key + kHighSuffix, highDefault);
            return (long)(uint)low + (long)high * 4294967296L;
        }

        public static void SplitLong(long value, out int low, out int high)
        {
            low = unchecked((int)(value & 0xFFFFFFFFL));
            high = unchecked((int)(value >> 32));
        }

        public static bool SetVector2(string key, Vector2 value)
        {
            return SetFloatArray(key, new float[] { value.x, value.y });
        }

        public static bool SetVector3(string key, Vector3 value)
        {
            return SetFloatArray(key, new float[] { value.x, value.y, value.z });
        }

        public static bool SetQuaternion(string key, Quaternion value)
        {
            return SetFloatArray(key, new float[] { value.x, value.y, value.z, value.w });
        }

        public static bool SetColor(string key, Color value)
        {
            return SetFloatArray(key, new float[] { value.r, value.g, value.b, value.a });
        }

        public static Vector2 GetVector2(string key)
        {
            float[] f = GetFloatArray(key);
            return f.Length >= 2 ? new Vector2(f[0], f[1]) : Vector2.zero;
        }

        public static Vector3 GetVector3(string key)
        {
            float[] f = GetFloatArray(key);
            return f.Length >= 3 ? new Vector3(f[0], f[1], f[2]) : Vector3.zero;
        }

        public static Quaternion GetQuaternion(string key)
        {
            float[] f = GetFloatArray(key);
            return f.Length >= 4 ? new Quaternion(f[0], f[1], f[2], f[3]) : Quaternion.identity;
        }

        public static Color GetColor(string key)
        {
            float[] f = GetFloatArray(key);
            return f.Length >= 4 ? new Color(f[0], f[1], f[2], f[3]) : new Color(0.0f, 0.0f, 0.0f, 0.0f);
        }

        // The defaults stand only for an absent key: a malformed entry gives the getter's own
        // fallback.
        public static Vector2 GetVector2(string key, Vector2 defaultValue)
        {
            return PlayerPrefs.HasKey(key) ? GetVector2(key) : defaultValue;
        }

        public static Vector3 GetVector3(string key, Vector3 defaultValue)
        {
            return PlayerPrefs.HasKey(key) ? GetVector3(key) : defaultValue;
        }

        public static Quaternion GetQuaternion(string key, Quaternion defaultValue)
        {
            return PlayerPrefs.HasKey(key) ? GetQuaternion(key) : defaultValue;
        }

        public static Color GetColor(string key, Color defaultValue)
        {
            return PlayerPrefs.HasKey(key) ? GetColor(key) : defaultValue;
        }

        public static bool SetIntArray(string key, int[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Int32, 1, WriteIntElement);
        }

        public static bool SetFloatArray(string key, float[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Float, 1, WriteFloatElement);
        }

        public static bool SetVector2Array(string key, Vector2[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Vector2, 2, WriteVector2Element);
        }

        public static bool SetVector3Array(string key, Vector3[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Vector3, 3, WriteVector3Element);
        }

        public static bool SetQuaternionArray(string key, Quaternion[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Quaternion, 4, WriteQuaternionElement);
        }

        public static bool SetColorArray(string key, Color[] array)
        {
            return WriteArray(key, array, PrefsArrayType.Color, 4, WriteColorElement);
        }

        public static int[] GetIntArray(string key)
        {
            List<int> list = new List<int>();
            ReadArray(key, list, PrefsArrayType.Int32, 1, ReadIntElement);
            return list.ToArray();
        }

        public static float[] GetFloatArray(string key)
        {
            List<float> list = new List<float>();
            ReadArray(key, list, PrefsArrayType.Float, 1, ReadFloatElement);
            return list.ToArray();
        }

        public static Vector2[] GetVector2Array(string key)
        {
            List<Vector2> list = new List<Vector2>();
            ReadArray(key, list, PrefsArrayType.Vector2, 2, ReadVector2Element);
            return list.ToArray();
        }

        public static Vector3[] GetVector3Array(string key)
        {
            List<Vector3> list = new List<Vector3>();
            ReadArray(key, list, PrefsArrayType.Vector3, 3, ReadVector3Element);
            return list.ToArray();
        }

        public static Quaternion[] GetQuaternionArray(string key)
        {
            List<Quaternion> list = new List<Quaternion>();
            ReadArray(key, list, PrefsArrayType.Quaternion, 4, ReadQuaternionElement);
            return list.ToArray();
        }

        public static Color[] GetColorArray(string key)
        {
            List<Color> list = new List<Color>();
            ReadArray(key, list, PrefsArrayType.Color, 4, ReadColorElement);
            return list.ToArray();
        }

        public static int[] GetIntArray(string key, int defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetIntArray(key) : Filled(defaultValue, defaultSize);
        }

        public static float[] GetFloatArray(string key, float defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetFloatArray(key) : Filled(defaultValue, defaultSize);
        }

        public static Vector2[] GetVector2Array(string key, Vector2 defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetVector2Array(key) : Filled(defaultValue, defaultSize);
        }

        public static Vector3[] GetVector3Array(string key, Vector3 defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetVector3Array(key) : Filled(defaultValue, defaultSize);
        }

        public static Quaternion[] GetQuaternionArray(string key, Quaternion defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetQuaternionArray(key) : Filled(defaultValue, defaultSize);
        }

        public static Color[] GetColorArray(string key, Color defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetColorArray(key) : Filled(defaultValue, defaultSize);
        }

        public static bool[] GetBoolArray(string key, bool defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetBoolArray(key) : Filled(defaultValue, defaultSize);
        }

        public static string[] GetStringArray(string key, string defaultValue, int defaultSize)
        {
            return PlayerPrefs.HasKey(key) ? GetStringArray(key) : Filled(defaultValue, defaultSize);
        }

        static T[] Filled<T>(T value, int size)
        {
            T[] array = new T[size];
            for (int i = 0; i < size; ++i)
                array[i] = value;
            return array;
        }

        // Marker 2, the count in bytes 1 to 4, then the values as bits, 8 to a byte, element i
        // at bit i mod 8 of byte 5 + i / 8.
        public static bool SetBoolArray(string key, bool[] array)
        {
            byte[] record = new byte[5 + (array.Length + 7) / 8];
            record[0] = (byte)PrefsArrayType.Bool;
            new BitArray(array).CopyTo(record, 5);
            ResetCursor();
            PutInt32(array.Length, record);
            return StoreBytes(key, record);
        }

        public static bool[] GetBoolArray(string key)
        {
            if (!PlayerPrefs.HasKey(key))
                return new bool[0];
            byte[] record;
            if (!DecodeEntry(key, PlayerPrefs.GetString(key), out record))
                return new bool[0];
            if (record.Length < 5)
            {
                LogCorrupt(key);
                return new bool[0];
            }
            if (record[0] != (byte)PrefsArrayType.Bool)
            {
                Debug.LogError(key + kNotBoolText);
                return new bool[0];
            }
            ResetCursor();
            byte[] packed = new byte[record.Length - 5];
            Array.Copy(record, 5, packed, 0, packed.Length);
            BitArray bits = new BitArray(packed);
            int count = TakeInt32(record);
            // A negative count is no array the store writes.
            if (count < 0)
            {
                LogCorrupt(key);
                return new bool[0];
            }
            bits.Length = count;
            bool[] values = new bool[count];
            bits.CopyTo(values, 0);
            return values;
        }

        // The Base64 record (marker 3, one length byte per string), the separator, then the
        // strings joined: they are cut by their lengths, so they may hold the separator too.
        public static bool SetStringArray(string key, string[] array)
        {
            byte[] record = new byte[array.Length + 1];
            record[0] = (byte)PrefsArrayType.String;
            ResetCursor();
            foreach (string element in array)
            {
                if (element == null)
                {
                    Debug.LogError(kNullElementText + key);
                    return false;
                }
                if (element.Length > kMaxStringLength)
                {
                    Debug.LogError(kTooLongText + key);
                    return false;
                }
                record[s_Cursor++] = (byte)element.Length;
            }
            try
            {
                PlayerPrefs.SetString(key, Convert.ToBase64String(record) + kSeparator + string.Concat(array));
                return true;
            }
            catch (Exception)
            {
                return false;
            }
        }

        public static string[] GetStringArray(string key)
        {
            if (!PlayerPrefs.HasKey(key))
                return new string[0];
            string text = PlayerPrefs.GetString(key);
            int separator = text.IndexOf(kSeparator);
            if (separator < 4)
            {
                LogCorrupt(key);
                return new string[0];
            }
            byte[] record;
            if (!DecodeEntry(key, text.Substring(0, separator), out record))
                return new string[0];
            if (record.Length == 0 || record[0] != (byte)PrefsArrayType.String)
            {
                Debug.LogError(key + kNotStringText);
                return new string[0];
            }
            ResetCursor();
            string[] values = new string[record.Length - 1];
            int position = separator + 1;
            for (int i = 0; i < values.Length; ++i)
            {
                int length = record[s_Cursor++];
                if (position + length > text.Length)
                {
                    LogCorrupt(key);
                    return new string[0];
                }
                values[i] = text.Substring(position, length);
                position += length;
            }
            return values;
        }

        public static void LogArrayType(string key)
        {
            byte[] record;
            if (!DecodeEntry(key, PlayerPrefs.GetString(key), out record) || record.Length == 0)
                return;
            Debug.Log(key + kHoldsText + ((PrefsArrayType)record[0]).ToString() + kHoldsEnd);
        }

        static bool WriteArray<T>(string key, IList<T> array, PrefsArrayType marker, int valuesPerElement, Action<IList<T>, byte[], int> writeElement)
        {
            byte[] record = new byte[valuesPerElement * array.Count * 4 + 1];
            record[0] = (byte)marker;
            ResetCursor();
            for (int i = 0; i < array.Count; ++i)
                writeElement(array, record, i);
            return StoreBytes(key, record);
        }

        // Length and marker are checked before anything is read, so a failed read leaves the list
        // as it was.
        static void ReadArray<T>(string key, List<T> list, PrefsArrayType marker, int valuesPerElement, Action<List<T>, byte[]> readElement)
        {
            if (!PlayerPrefs.HasKey(key))
                return;
            byte[] record;
            if (!DecodeEntry(key, PlayerPrefs.GetString(key), out record))
                return;
            int elementSize = valuesPerElement * 4;
            if (record.Length == 0 || (record.Length - 1) % elementSize != 0)
            {
                LogCorrupt(key);
                return;
            }
            if (record[0] != (byte)marker)
            {
                Debug.LogError(key + kWrongTypeText + marker.ToString() + kWrongTypeEnd);
                return;
            }
            ResetCursor();
            int count = (record.Length - 1) / elementSize;
            for (int i = 0; i < count; ++i)
                readElement(list, record);
        }

        // Text that is no Base64 at all is a corrupt entry, reported as the others are.
        static bool DecodeEntry(string key, string text, out byte[] record)
        {
            try
            {
                record = Convert.FromBase64String(text);
                return true;
            }
            catch (FormatException)
            {
                LogCorrupt(key);
                record = null;
                return false;
            }
        }

        static void LogCorrupt(string key)
        {
            Debug.LogError(kCorruptText + key);
        }

        static void WriteIntElement(IList<int> array, byte[] record, int index)
        {
            PutInt32(array[index], record);
        }

        static void WriteFloatElement(IList<float> array, byte[] record, int index)
        {
            PutFloat(array[index], record);
        }

        static void WriteVector2Element(IList<Vector2> array, byte[] record, int index)
        {
            PutFloat(array[index].x, record);
            PutFloat(array[index].y, record);
        }

        static void WriteVector3Element(IList<Vector3> array, byte[] record, int index)
        {
            PutFloat(array[index].x, record);
            PutFloat(array[index].y, record);
            PutFloat(array[index].z, record);
        }

        static void WriteQuaternionElement(IList<Quaternion> array, byte[] record, int index)
        {
            PutFloat(array[index].x, record);
            PutFloat(array[index].y, record);
            PutFloat(array[index].z, record);
            PutFloat(array[index].w, record);
        }

        static void WriteColorElement(IList<Color> array, byte[] record, int index)
        {
            PutFloat(array[index].r, record);
            PutFloat(array[index].g, record);
            PutFloat(array[index].b, record);
            PutFloat(array[index].a, record);
        }

        // Arguments are evaluated left to right: the values come off the record in element order.
        static void ReadIntElement(List<int> list, byte[] record)
        {
            list.Add(TakeInt32(record));
        }

        static void ReadFloatElement(List<float> list, byte[] record)
        {
            list.Add(TakeFloat(record));
        }

        static void ReadVector2Element(List<Vector2> list, byte[] record)
        {
            list.Add(new Vector2(TakeFloat(record), TakeFloat(record)));
        }

        static void ReadVector3Element(List<Vector3> list, byte[] record)
        {
            list.Add(new Vector3(TakeFloat(record), TakeFloat(record), TakeFloat(record)));
        }

        static void ReadQuaternionElement(List<Quaternion> list, byte[] record)
        {
            list.Add(new Quaternion(TakeFloat(record), TakeFloat(record), TakeFloat(record), TakeFloat(record)));
        }

        static void ReadColorElement(List<Color> list, byte[] record)
        {
            list.Add(new Color(TakeFloat(record), TakeFloat(record), TakeFloat(record), TakeFloat(record)));
        }

        static void ResetCursor()
        {
            bool little = BitConverter.IsLittleEndian;
            s_LowIndex = little ? 0 : 3;
            s_MiddleIndex = little ? 0 : 1;
            if (s_Block == null)
                s_Block = new byte[4];
            s_Cursor = 1;
        }

        static bool StoreBytes(string key, byte[] record)
        {
            try
            {
                PlayerPrefs.SetString(key, Convert.ToBase64String(record));
                return true;
            }
            catch (Exception)
            {
                return false;
            }
        }

        static void PutInt32(int value, byte[] record)
        {
            Array.Copy(BitConverter.GetBytes(value), s_Block, 4);
            CopyBlockToBytes(record);
        }

        static void PutFloat(float value, byte[] record)
        {
            Array.Copy(BitConverter.GetBytes(value), s_Block, 4);
            CopyBlockToBytes(record);
        }

        static int TakeInt32(byte[] record)
        {
            CopyBytesToBlock(record);
            return BitConverter.ToInt32(s_Block, 0);
        }

        static float TakeFloat(byte[] record)
        {
            CopyBytesToBlock(record);
            return BitConverter.ToSingle(s_Block, 0);
        }

        // Least significant byte first in the record, whatever the platform's order.
        static void CopyBlockToBytes(byte[] record)
        {
            record[s_Cursor] = s_Block[s_LowIndex];
            record[s_Cursor + 1] = s_Block[1 + s_MiddleIndex];
            record[s_Cursor + 2] = s_Block[2 - s_MiddleIndex];
            record[s_Cursor + 3] = s_Block[3 - s_LowIndex];
            s_Cursor += 4;
        }

        static void CopyBytesToBlock(byte[] record)
        {
            s_Block[s_LowIndex] = record[s_Cursor];
            s_Block[1 + s_MiddleIndex] = record[s_Cursor + 1];
            s_Block[2 - s_MiddleIndex] = record[s_Cursor + 2];
            s_Block[3 - s_LowIndex] = record[s_Cursor + 3];
            s_Cursor += 4;
        }
    }
}
