using System;

namespace VuzadEngine
{
    // Stand-ins for the managed classes of built-in resources that come with their modules. The
    // engine's own Texture is looked past here on purpose: this assembly's type is the one without
    // the registered class.
#pragma warning disable 0436
    public class Texture : Object
    {
    }

    public class Texture2D : Texture
    {
    }
#pragma warning restore 0436
}

namespace ScriptingTests
{
    // A more specific class than any built-in resource has (over this assembly's Texture2D).
#pragma warning disable 0436
    public class SpecialTexture : VuzadEngine.Texture2D
    {
    }
#pragma warning restore 0436

    public static class ResourceCalls
    {
        public static VuzadEngine.Object Load(string path, Type type) { return VuzadEngine.Resources.Load(path, type); }

        public static VuzadEngine.Object LoadAny(string path) { return VuzadEngine.Resources.Load(path); }

        public static VuzadEngine.Object GetBuiltin(Type type, string path) { return VuzadEngine.Resources.GetBuiltinResource(type, path); }

        // The exception a load raises, as "<class>: <message>" ("<class>: <parameter>" for a null
        // argument); "none" when it returns.
        public static string LoadFailure(string path, Type type)
        {
            return Failure(() => VuzadEngine.Resources.Load(path, type));
        }

        public static string GetBuiltinFailure(Type type, string path)
        {
            return Failure(() => VuzadEngine.Resources.GetBuiltinResource(type, path));
        }

        static string Failure(Func<VuzadEngine.Object> load)
        {
            try
            {
                load();
                return "none";
            }
            catch (ArgumentNullException e)
            {
                return e.GetType().FullName + ": " + e.ParamName;
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }
    }
}
