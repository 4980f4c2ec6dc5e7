using System;

namespace VuzadEngine
{
    // The typed forms of the object services: each passes the type of T, or its argument, to the
    // untyped service and hands the result back as a T.
    public partial class Object
    {
        public static T Instantiate<T>(T original) where T : Object
        {
            ThrowIfArgumentNull(original, kNullSourceMessage);
            T clone = (T)Internal_CloneSingle(original);
            if (clone == null)
                throw new VuzadException(kDestroyedCloneMessage);
            return clone;
        }

        public static T Instantiate<T>(T original, Vector3 position, Quaternion rotation) where T : Object
        {
            return (T)Instantiate((Object)original, position, rotation);
        }

        public static T Instantiate<T>(T original, Transform parent, bool worldPositionStays) where T : Object
        {
            return (T)Instantiate((Object)original, parent, worldPositionStays);
        }

        public static T FindObjectOfType<T>() where T : Object
        {
            return (T)FindObjectOfType(typeof(T));
        }

        public static T[] FindObjectsOfType<T>() where T : Object
        {
            return Resources.ConvertObjects<T>(FindObjectsOfType(typeof(T)));
        }
    }

    public partial class Resources
    {
        // A typed copy of the array: null stays null, the order is kept.
        internal static T[] ConvertObjects<T>(Object[] rawObjects) where T : Object
        {
            if (rawObjects == null)
                return null;
            T[] typed = new T[rawObjects.Length];
            for (int i = 0; i < typed.Length; ++i)
                typed[i] = (T)rawObjects[i];
            return typed;
        }

        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static T Load<T>(string path) where T : Object
        {
            return (T)Load(path, typeof(T));
        }

        public static T GetBuiltinResource<T>(string path) where T : Object
        {
            return (T)GetBuiltinResource(typeof(T), path);
        }
    }
}
