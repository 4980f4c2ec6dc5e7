using System;
using System.Collections;
using VuzadEngine;

namespace VuzadSamples
{
    // The named arguments of one tween: keys are texts, values boxed objects. The entry points
    // build or receive one, clean it, fill in what the engine decides and launch it.
    public class TweenArguments : Hashtable
    {
        internal const string kOddListMessage = "Tween arguments come in key/value pairs: the list has an odd number of entries.";

        public TweenArguments()
        {
        }

        public TweenArguments(int capacity)
            : base(capacity)
        {
        }

        // A table of the list's key/value pairs (key, value, key, value, ...); null, with one
        // error, for a list of odd length. A duplicate or null key raises the table's own error.
        public static TweenArguments BuildArguments(params object[] list)
        {
            TweenArguments table = new TweenArguments(list.Length / 2);
            if (list.Length % 2 != 0)
            {
                Debug.LogError(kOddListMessage);
                return null;
            }
            for (int i = 0; i < list.Length - 1; i += 2)
                table.Add(list[i], list[i + 1]);
            return table;
        }

        // The table every entry point works on: the caller's whole and double-precision numbers
        // become floats in the caller's own table, and the result holds the same entries under
        // lower-cased keys. Keys fold by the invariant culture, so that a locale with its own
        // casing rules (a dotless i) does not lose keys. Two keys that differ only in case
        // collide here with the table's duplicate-key error; a null value raises a null reference.
        public static TweenArguments CleanArguments(Hashtable caller)
        {
            Hashtable copy = new Hashtable(caller);
            foreach (DictionaryEntry entry in copy)
            {
                Type type = entry.Value.GetType();
                if (type == typeof(int))
                    caller[entry.Key] = (float)(int)entry.Value;
                else if (type == typeof(double))
                    caller[entry.Key] = (float)(double)entry.Value;
            }
            TweenArguments result = new TweenArguments(caller.Count);
            foreach (DictionaryEntry entry in caller)
                result.Add(entry.Key.ToString().ToLowerInvariant(), entry.Value);
            return result;
        }

        // The text under the key, or null when absent (a value of another type is a cast error).
        public string ReadText(string key)
        {
            return ContainsKey(key) ? (string)this[key] : null;
        }

        // The float under the key, or the fallback when absent.
        public float ReadFloat(string key, float fallback)
        {
            return ContainsKey(key) ? (float)this[key] : fallback;
        }

        // The bool under the key, or the fallback when absent.
        public bool ReadBool(string key, bool fallback)
        {
            return ContainsKey(key) ? (bool)this[key] : fallback;
        }

        // The enumeration member under the key: a value of the enumeration as it is, else a text
        // naming a member in any letter case. Absent: the fallback without a word; unreadable
        // (another type, or a text naming no member): the warning, then the fallback.
        public T ReadEnum<T>(string key, T fallback, string warning) where T : struct
        {
            if (!ContainsKey(key))
                return fallback;
            object value = this[key];
            if (value is T)
                return (T)value;
            try
            {
                return (T)Enum.Parse(typeof(T), (string)value, true);
            }
            catch (Exception)
            {
                Debug.LogWarning(warning);
                return fallback;
            }
        }
    }
}
