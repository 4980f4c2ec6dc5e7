using System;
using System.Collections.Generic;

namespace VuzadEngine
{
    // The engine's questions about script classes: their required components, the class of their
    // chain that allows one component per game object, whether they run outside play mode and
    // their execution order. Every walk goes from the class up to MonoBehaviour, exclusive.
    internal static class AttributeHelperEngine
    {
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type result = null;
            while (type != null && type != typeof(MonoBehaviour))
            {
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent)))
                    result = type;
                type = type.BaseType;
            }
            return result;
        }

        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> list = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                RequireComponent[] attributes = (RequireComponent[])klass.GetCustomAttributes(typeof(RequireComponent), false);
                Type baseType = klass.BaseType;
                foreach (RequireComponent attribute in attributes)
                {
                    // The one attribute of a direct behaviour class: its three types as they are.
                    if (list == null && attributes.Length == 1 && baseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (list == null)
                        list = new List<Type>();
                    if (attribute.m_Type0 != null)
                        list.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        list.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        list.Add(attribute.m_Type2);
                }
                klass = baseType;
            }
            return list == null ? null : list.ToArray();
        }

        // 2 for ExecuteAlways, 1 for ExecuteInEditMode, 0 for neither.
        static int ExecutionModeOf(Type klass)
        {
            if (klass.GetCustomAttributes(typeof(ExecuteAlways), false).Length > 0)
                return 2;
            return klass.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length > 0 ? 1 : 0;
        }

        static int CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                int mode = ExecutionModeOf(klass);
                if (mode > 0)
                    return mode;
                klass = klass.BaseType;
            }
            return 0;
        }

        static int GetDefaultExecutionOrderFor(Type klass)
        {
            DefaultExecutionOrder attribute = GetCustomAttributeOfType<DefaultExecutionOrder>(klass);
            return attribute == null ? 0 : attribute.order;
        }

        // The first attribute of the type on the class, inherited ones included; null for none.
        static T GetCustomAttributeOfType<T>(Type klass) where T : Attribute
        {
            object[] attributes = klass.GetCustomAttributes(typeof(T), true);
            if (attributes == null || attributes.Length == 0)
                return null;
            return (T)attributes[0];
        }
    }
}
