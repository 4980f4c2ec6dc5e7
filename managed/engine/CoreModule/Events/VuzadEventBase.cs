using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using VuzadEngine.Serialization;

namespace VuzadEngine.Events
{
    // An event with persistent listeners (stored with its owner) and run-time listeners (added by
    // code). Persistent listeners are bound by reflection at the first invocation after creation
    // or reading.
    [Serializable]
    public abstract class VuzadEventBase : ISerializationCallbackReceiver
    {
        // Instance methods, public or not (Instance | Public | NonPublic).
        internal const BindingFlags kListenerMethodFlags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
        const string kCoreModuleAssembly = "VuzadEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

        [NonSerialized]
        ListenerCallList m_Calls;
        [SerializeField]
        [FormerlySerializedAs("m_PersistentListeners")]
        PersistentListenerGroup m_PersistentListenerGroup;
        [NonSerialized]
        bool m_CallsDirty = true;

        protected VuzadEventBase()
        {
            m_CallsDirty = true;
            m_Calls = new ListenerCallList();
            m_PersistentListenerGroup = new PersistentListenerGroup();
        }

        // The method a listener that takes the event's own arguments calls.
        internal abstract MethodInfo FindMethodForEvent(string name, object target);
        // The entry that calls such a method.
        internal abstract ListenerCall CreateCallForMethod(object target, MethodInfo method);

        internal PersistentListenerGroup PersistentListeners
        {
            get { return m_PersistentListenerGroup; }
        }

        internal void AddCall(ListenerCall call)
        {
            m_Calls.AddListener(call);
        }

        protected void RemoveListener(object target, MethodInfo method)
        {
            m_Calls.RemoveListener(target, method);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal ExecutingCalls PrepareCalls()
        {
            RebuildPersistentCallsIfDirty();
            return m_Calls.PrepareInvoke();
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        void RebuildPersistentCallsIfDirty()
        {
            if (m_CallsDirty)
                RebuildPersistentCalls();
        }

        void RebuildPersistentCalls()
        {
            m_PersistentListenerGroup.Initialize(m_Calls, this);
            m_CallsDirty = false;
        }

        internal void MarkPersistentCallsDirty()
        {
            m_Calls.ClearPersistent();
            m_CallsDirty = true;
        }

        void ISerializationCallbackReceiver.OnBeforeSerialize()
        {
        }

        void ISerializationCallbackReceiver.OnAfterDeserialize()
        {
            MarkPersistentCallsDirty();
        }

        internal MethodInfo FindListenerMethod(PersistentListener listener)
        {
            Type argumentType = ArgumentType(listener.Arguments.ObjectArgumentTypeName);
            return FindListenerMethod(listener.MethodName, listener.Target, listener.Mode, argumentType);
        }

        internal MethodInfo FindListenerMethod(string name, object target, ListenerArgumentMode mode, Type argumentType)
        {
            switch (mode)
            {
            case ListenerArgumentMode.FromEvent:
                return FindMethodForEvent(name, target);
            case ListenerArgumentMode.NoArgument:
                return FindValidMethod(target, name, Type.EmptyTypes);
            case ListenerArgumentMode.ObjectArgument:
                return FindValidMethod(target, name, new[] { argumentType ?? typeof(Object) });
            case ListenerArgumentMode.IntArgument:
                return FindValidMethod(target, name, new[] { typeof(int) });
            case ListenerArgumentMode.FloatArgument:
                return FindValidMethod(target, name, new[] { typeof(float) });
            case ListenerArgumentMode.StringArgument:
                return FindValidMethod(target, name, new[] { typeof(string) });
            case ListenerArgumentMode.BoolArgument:
                return FindValidMethod(target, name, new[] { typeof(bool) });
            default:
                return null;
            }
        }

        // The type an object argument's stored name names, or the engine object type. A name
        // without an assembly part is looked up in the core module first.
        internal static Type ArgumentType(string typeName)
        {
            Type argumentType = typeof(Object);
            if (string.IsNullOrEmpty(typeName))
                return argumentType;
            Type found = null;
            if (typeName.IndexOf(',') < 0)
                found = Type.GetType(typeName + ", " + kCoreModuleAssembly, false);
            if (found == null)
                found = Type.GetType(typeName, false);
            return found ?? argumentType;
        }

        // The method of the object's class (or a base class below the root object class) with
        // exactly these parameter types, each matching the requested one in being primitive.
        public static MethodInfo FindValidMethod(object obj, string name, Type[] parameterTypes)
        {
            Type type = obj.GetType();
            while (type != null && type != typeof(object))
            {
                MethodInfo method = type.GetMethod(name, kListenerMethodFlags, null, parameterTypes, null);
                if (method != null && SamePrimitiveness(method.GetParameters(), parameterTypes))
                    return method;
                type = type.BaseType;
            }
            return null;
        }

        static bool SamePrimitiveness(ParameterInfo[] parameters, Type[] requested)
        {
            for (int i = 0; i < parameters.Length; i++)
                if (requested[i].IsPrimitive != parameters[i].ParameterType.IsPrimitive)
                    return false;
            return true;
        }

        public override string ToString()
        {
            return base.ToString() + " " + GetType().FullName;
        }
    }
}
