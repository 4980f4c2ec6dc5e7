using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the typed object services; each answers text.
    public static class ObjectGenerics
    {
        static string Outcome(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.GetType().Name;
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }

        // "<found array type and length> / <typed clone of null> / <converted elements> / <typed read of empty JSON is null>"
        public static string Typed(VuzadEngine.Object first, VuzadEngine.Object second)
        {
            AbsentScript[] none = VuzadEngine.Object.FindObjectsOfType<AbsentScript>();
            string found = none.GetType().Name + " " + none.Length;
            string nullClone = Outcome(() => VuzadEngine.Object.Instantiate<GameObject>(null));
            GameObject[] converted = Resources.ConvertObjects<GameObject>(new VuzadEngine.Object[] { first, null, second });
            string order = converted.GetType().Name + " " + converted.Length + " " + ReferenceEquals(converted[0], first) + " " + (converted[1] == null) + " " +
                           ReferenceEquals(converted[2], second);
            return found + " / " + nullClone + " / " + order + " / " + (JsonUtility.FromJson<JsonDefaults>("") == null);
        }

        public static GameObject LoadGameObject(string path)
        {
            return Resources.Load<GameObject>(path);
        }
    }
}
