using System;

namespace VuzadEngine
{
    // The base of script-defined engine objects without a game object. A constructed instance
    // asks the engine for its native object unless it already has one.
    public partial class ScriptableObject : Object
    {
        public ScriptableObject()
        {
            CreateScriptableObject(this);
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateScriptableObjectInstanceFromType(type, true);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
