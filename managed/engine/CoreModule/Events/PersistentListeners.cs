using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine.Serialization;

namespace VuzadEngine.Events
{
    // How a persistent listener's method gets its argument.
    public enum ListenerArgumentMode
    {
        FromEvent = 0,
        NoArgument = 1,
        ObjectArgument = 2,
        IntArgument = 3,
        FloatArgument = 4,
        StringArgument = 5,
        BoolArgument = 6,
    }

    // In the player both enabled states enable the listener.
    public enum ListenerCallState
    {
        Disabled = 0,
        EnabledEverywhere = 1,
        EnabledAtRunTime = 2,
    }

    // The stored arguments of a persistent listener; the mode picks the one that is passed.
    [Serializable]
    public sealed class PersistentListenerArguments : ISerializationCallbackReceiver
    {
        const string kEngineAssembly = "VuzadEngine";

        [SerializeField]
        [FormerlySerializedAs("objectArgument")]
        internal Object m_ObjectArgument;
        [SerializeField]
        [FormerlySerializedAs("objectArgumentAssemblyTypeName")]
        internal string m_ObjectArgumentTypeName;
        [SerializeField]
        [FormerlySerializedAs("intArgument")]
        internal int m_IntArgument;
        [SerializeField]
        [FormerlySerializedAs("floatArgument")]
        internal float m_FloatArgument;
        [SerializeField]
        [FormerlySerializedAs("stringArgument")]
        internal string m_StringArgument;
        [SerializeField]
        internal bool m_BoolArgument;

        public Object ObjectArgument { get { return m_ObjectArgument; } }
        public string ObjectArgumentTypeName { get { return m_ObjectArgumentTypeName; } }
        public int IntArgument { get { return m_IntArgument; } }
        public float FloatArgument { get { return m_FloatArgument; } }
        public string StringArgument { get { return m_StringArgument; } }
        public bool BoolArgument { get { return m_BoolArgument; } }

        void ISerializationCallbackReceiver.OnBeforeSerialize()
        {
            m_ObjectArgumentTypeName = TidyTypeName(m_ObjectArgumentTypeName);
        }

        void ISerializationCallbackReceiver.OnAfterDeserialize()
        {
            m_ObjectArgumentTypeName = TidyTypeName(m_ObjectArgumentTypeName);
        }

        // Drops the version, culture and key parts of an assembly-qualified name, and names a
        // type of an engine module assembly by the engine's root assembly, so the name stays
        // valid when the type moves between modules.
        internal static string TidyTypeName(string name)
        {
            if (string.IsNullOrEmpty(name))
                return name;
            int cut = int.MaxValue;
            foreach (string part in new[] { ", Version=", ", Culture=", ", PublicKeyToken=" })
            {
                int at = name.IndexOf(part, StringComparison.Ordinal);
                if (at >= 0 && at < cut)
                    cut = at;
            }
            if (cut != int.MaxValue)
                name = name.Substring(0, cut);
            string modulePrefix = ", " + kEngineAssembly + ".";
            int module = name.LastIndexOf(modulePrefix, StringComparison.Ordinal);
            if (module >= 0 && name.EndsWith("Module", StringComparison.Ordinal) && name.IndexOf(',', module + modulePrefix.Length) < 0)
                name = name.Substring(0, module) + ", " + kEngineAssembly;
            return name;
        }
    }

    // One listener configured in stored data: a target object, a method of it by name and how
    // the method gets its argument.
    [Serializable]
    public sealed class PersistentListener
    {
        [SerializeField]
        [FormerlySerializedAs("instance")]
        internal Object m_Target;
        [SerializeField]
        [FormerlySerializedAs("methodName")]
        internal string m_MethodName;
        [SerializeField]
        [FormerlySerializedAs("mode")]
        internal ListenerArgumentMode m_Mode = ListenerArgumentMode.FromEvent;
        [SerializeField]
        [FormerlySerializedAs("arguments")]
        internal PersistentListenerArguments m_Arguments = new PersistentListenerArguments();
        [SerializeField]
        [FormerlySerializedAs("enabled")]
        [FormerlySerializedAs("m_Enabled")]
        internal ListenerCallState m_CallState = ListenerCallState.EnabledAtRunTime;

        public Object Target { get { return m_Target; } }
        public string MethodName { get { return m_MethodName; } }
        public ListenerArgumentMode Mode { get { return m_Mode; } }
        public PersistentListenerArguments Arguments { get { return m_Arguments; } }
        public ListenerCallState CallState { get { return m_CallState; } }

        public bool IsValid()
        {
            return m_Target != null && !string.IsNullOrEmpty(m_MethodName);
        }

        // The entry this record becomes on the event, or null when it cannot be bound.
        internal ListenerCall GetRuntimeCall(VuzadEventBase theEvent)
        {
            if (m_CallState == ListenerCallState.Disabled || theEvent == null)
                return null;
            MethodInfo method = theEvent.FindListenerMethod(this);
            if (method == null)
                return null;
            switch (m_Mode)
            {
            case ListenerArgumentMode.FromEvent:
                return theEvent.CreateCallForMethod(m_Target, method);
            case ListenerArgumentMode.NoArgument:
                return new CallbackListenerCall(m_Target, method);
            case ListenerArgumentMode.ObjectArgument:
                return GetObjectCall(m_Target, method, m_Arguments);
            case ListenerArgumentMode.IntArgument:
                return new FixedArgumentListenerCall<int>(m_Target, method, m_Arguments.m_IntArgument);
            case ListenerArgumentMode.FloatArgument:
                return new FixedArgumentListenerCall<float>(m_Target, method, m_Arguments.m_FloatArgument);
            case ListenerArgumentMode.StringArgument:
                return new FixedArgumentListenerCall<string>(m_Target, method, m_Arguments.m_StringArgument);
            case ListenerArgumentMode.BoolArgument:
                return new FixedArgumentListenerCall<bool>(m_Target, method, m_Arguments.m_BoolArgument);
            default:
                return null;
            }
        }

        // A fixed-argument entry over the stored argument type; a stored object of another type
        // is passed as null.
        static ListenerCall GetObjectCall(Object target, MethodInfo method, PersistentListenerArguments arguments)
        {
            Type argumentType = VuzadEventBase.ArgumentType(arguments.m_ObjectArgumentTypeName);
            Type callType = typeof(FixedArgumentListenerCall<>).MakeGenericType(argumentType);
            ConstructorInfo constructor = callType.GetConstructor(new[] { typeof(Object), typeof(MethodInfo), argumentType });
            Object value = arguments.m_ObjectArgument;
            if (value != null && !argumentType.IsAssignableFrom(value.GetType()))
                value = null;
            return constructor.Invoke(new object[] { target, method, value }) as ListenerCall;
        }
    }

    // The persistent listeners of one event, in the order they are called.
    [Serializable]
    public sealed class PersistentListenerGroup
    {
        [SerializeField]
        [FormerlySerializedAs("m_Listeners")]
        internal List<PersistentListener> m_Records = new List<PersistentListener>();

        internal void Initialize(ListenerCallList calls, VuzadEventBase theEvent)
        {
            foreach (PersistentListener listener in m_Records)
            {
                if (!listener.IsValid())
                    continue;
                ListenerCall call = listener.GetRuntimeCall(theEvent);
                if (call != null)
                    calls.AddPersistentCall(call);
            }
        }
    }
}
