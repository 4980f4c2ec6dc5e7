using System;
using System.Reflection;

namespace VuzadEngine.Scripting.APIUpdating
{
    // Where a type used to live: its former class name, namespace and assembly (a null part did
    // not change). The engine reads only a type that carries exactly one.
    [AttributeUsage(AttributeTargets.Class | AttributeTargets.Struct | AttributeTargets.Enum | AttributeTargets.Interface | AttributeTargets.Delegate, AllowMultiple = true)]
    public sealed class MovedFromAttribute : Attribute
    {
        internal readonly string className;
        internal readonly string nameSpace;
        internal readonly string assembly;

        public MovedFromAttribute(string sourceClassName, string sourceNamespace, string sourceAssembly)
        {
            className = sourceClassName;
            nameSpace = sourceNamespace;
            assembly = sourceAssembly;
        }
    }
}

namespace VuzadEngine._Scripting.APIUpdating
{
    // The engine's questions about moved and replaced types, each answered as an assembly name, a
    // namespace and a class name.
    internal static class APIUpdaterRuntimeHelpers
    {
        // The text the deprecation messages put between their readable part and the replacement.
        const string kRedirectionMarker = "(VuzadUpgradable) -> ";

        // The names of the type's own moved-from attribute; false unless it has exactly one.
        static bool GetMovedFromAttributeDataForType(Type sourceType, out string assembly, out string nsp, out string klass)
        {
            klass = null;
            nsp = null;
            assembly = null;
            object[] attributes = sourceType.GetCustomAttributes(typeof(VuzadEngine.Scripting.APIUpdating.MovedFromAttribute), false);
            if (attributes.Length != 1)
                return false;
            VuzadEngine.Scripting.APIUpdating.MovedFromAttribute movedFrom = (VuzadEngine.Scripting.APIUpdating.MovedFromAttribute)attributes[0];
            klass = movedFrom.className;
            nsp = movedFrom.nameSpace;
            assembly = movedFrom.assembly;
            return true;
        }

        // The replacement named after the marker in the message of the type's own obsolete
        // attribute: "[Assembly] Namespace.Class", "Namespace.Class" or "Class" (the type's own
        // assembly and namespace filling what is left out).
        static bool GetObsoleteTypeRedirection(Type sourceType, out string assemblyName, out string nsp, out string className)
        {
            object[] attributes = sourceType.GetCustomAttributes(typeof(ObsoleteAttribute), false);
            assemblyName = null;
            nsp = null;
            className = null;
            if (attributes.Length != 1)
                return false;
            string message = ((ObsoleteAttribute)attributes[0]).Message;
            int marker = message.IndexOf(kRedirectionMarker, StringComparison.Ordinal);
            if (marker < 0)
                return false;
            string target = message.Substring(marker + kRedirectionMarker.Length).Trim();
            if (target.Length == 0)
                return false;
            if (target[0] == '[')
            {
                int close = target.IndexOf(']');
                if (close < 0)
                    return false;
                assemblyName = target.Substring(1, close - 1);
                target = target.Substring(close + 1).Trim();
            }
            else
            {
                assemblyName = sourceType.Assembly.GetName().Name;
            }
            int dot = target.LastIndexOf('.');
            if (dot < 0)
            {
                className = target;
                nsp = "";
            }
            else
            {
                className = target.Substring(dot + 1);
                nsp = target.Substring(0, dot);
            }
            if (nsp.Length == 0)
                nsp = sourceType.Namespace;
            return true;
        }
    }
}
