using System;

namespace VuzadEngine
{
    // A managed object's serializable fields as JSON text, and new objects made from JSON text.
    // Engine objects other than script components and scriptable objects are refused before the
    // engine is called.
    public partial class JsonUtility
    {
        public static string ToJson(object obj)
        {
            return ToJson(obj, false);
        }

        public static string ToJson(object obj, bool prettyPrint)
        {
            if (obj == null)
                return "";
            if (obj is Object && !(obj is MonoBehaviour || obj is ScriptableObject))
                throw new ArgumentException("JsonUtility.ToJson does not support engine types.");
            return ToJsonInternal(obj, prettyPrint);
        }

        public static T FromJson<T>(string json)
        {
            return (T)FromJson(json, typeof(T));
        }

        public static object FromJson(string json, Type type)
        {
            if (string.IsNullOrEmpty(json))
                return null;
            if (type == null)
                throw new ArgumentNullException("type");
            if (type.IsAbstract || type.IsSubclassOf(typeof(Object)))
                throw new ArgumentException("Cannot deserialize JSON to new instances of type '" + type.Name + ".'");
            return FromJsonInternal(json, null, type);
        }
    }
}
