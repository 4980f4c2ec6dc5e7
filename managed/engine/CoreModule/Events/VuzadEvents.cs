using System;
using System.Reflection;

namespace VuzadEngine.Events
{
    // An event without arguments.
    [Serializable]
    public class VuzadEvent : VuzadEventBase
    {
        [NonSerialized]
        object[] m_EmptyArguments;

        public VuzadEvent()
        {
            m_EmptyArguments = null;
        }

        public void AddListener(VuzadEventCallback callback)
        {
            AddCall(WrapCallback(callback));
        }

        public void RemoveListener(VuzadEventCallback callback)
        {
            RemoveListener(callback.Target, callback.Method);
        }

        public void Invoke()
        {
            ExecutingCalls calls = PrepareCalls();
            for (int i = 0; i < calls.m_Count; i++)
            {
                CallbackListenerCall parameterless = calls.m_Items[i] as CallbackListenerCall;
                if (parameterless != null)
                {
                    parameterless.Invoke();
                    continue;
                }
                if (m_EmptyArguments == null)
                    m_EmptyArguments = new object[0];
                calls.m_Items[i].Invoke(m_EmptyArguments);
            }
        }

        static ListenerCall WrapCallback(VuzadEventCallback callback)
        {
            return new CallbackListenerCall(callback);
        }

        internal override MethodInfo FindMethodForEvent(string name, object target)
        {
            return FindValidMethod(target, name, Type.EmptyTypes);
        }

        internal override ListenerCall CreateCallForMethod(object target, MethodInfo method)
        {
            return new CallbackListenerCall(target, method);
        }
    }

    // An event with one argument; the value reaches typed listeners unboxed.
    [Serializable]
    public class VuzadEvent<T0> : VuzadEventBase
    {
        [NonSerialized]
        object[] m_InvokeArguments;

        public VuzadEvent()
        {
            m_InvokeArguments = null;
        }

        public void AddListener(VuzadEventCallback<T0> callback)
        {
            AddCall(WrapCallback(callback));
        }

        public void RemoveListener(VuzadEventCallback<T0> callback)
        {
            RemoveListener(callback.Target, callback.Method);
        }

        public void Invoke(T0 value)
        {
            ExecutingCalls calls = PrepareCalls();
            for (int i = 0; i < calls.m_Count; i++)
            {
                ListenerCall call = calls.m_Items[i];
                // Run-time listeners, and persistent ones given the event's value, are of exactly
                // that class: their typed call runs here, written out with the listener check,
                // without the virtual call (the types are compared as references). A callback
                // whose target is no engine object is always allowed; the list keeps it with its
                // entry, and only other callbacks are checked, skipped once their target is
                // destroyed.
                if ((object)call.GetType() == (object)typeof(CallbackListenerCall<T0>))
                {
                    VuzadEventCallback<T0> callback = ((CallbackListenerCall<T0>)call).m_Callback;
                    if ((object)callback != (object)calls.m_AllowedCallbacks[i])
                    {
                        Object engineObject = callback.Target as Object;
                        if ((object)engineObject == null)
                            calls.m_AllowedCallbacks[i] = callback;
                        else if (engineObject == null)
                            continue;
                    }
                    callback(value);
                }
                else
                    InvokeOther(call, value);
            }
        }

        // Any other entry: a typed one of a subclass through its virtual slot, a parameterless
        // one, else one that takes the argument array.
        void InvokeOther(ListenerCall call, T0 value)
        {
            CallbackListenerCall<T0> typed = call as CallbackListenerCall<T0>;
            if (typed != null)
            {
                typed.Invoke(value);
                return;
            }
            CallbackListenerCall parameterless = call as CallbackListenerCall;
            if (parameterless != null)
            {
                parameterless.Invoke();
                return;
            }
            if (m_InvokeArguments == null)
                m_InvokeArguments = new object[1];
            m_InvokeArguments[0] = value;
            call.Invoke(m_InvokeArguments);
        }

        static ListenerCall WrapCallback(VuzadEventCallback<T0> callback)
        {
            return new CallbackListenerCall<T0>(callback);
        }

        internal override MethodInfo FindMethodForEvent(string name, object target)
        {
            return FindValidMethod(target, name, new[] { typeof(T0) });
        }

        internal override ListenerCall CreateCallForMethod(object target, MethodInfo method)
        {
            return new CallbackListenerCall<T0>(target, method);
        }
    }

    // Events with two to four arguments take persistent listeners only.
    [Serializable]
    public class VuzadEvent<T0, T1> : VuzadEventBase
    {
        internal override MethodInfo FindMethodForEvent(string name, object target)
        {
            return FindValidMethod(target, name, new[] { typeof(T0), typeof(T1) });
        }

        internal override ListenerCall CreateCallForMethod(object target, MethodInfo method)
        {
            return new CallbackListenerCall<T0, T1>(target, method);
        }
    }

    [Serializable]
    public class VuzadEvent<T0, T1, T2> : VuzadEventBase
    {
        internal override MethodInfo FindMethodForEvent(string name, object target)
        {
            return FindValidMethod(target, name, new[] { typeof(T0), typeof(T1), typeof(T2) });
        }

        internal override ListenerCall CreateCallForMethod(object target, MethodInfo method)
        {
            return new CallbackListenerCall<T0, T1, T2>(target, method);
        }
    }

    [Serializable]
    public class VuzadEvent<T0, T1, T2, T3> : VuzadEventBase
    {
        internal override MethodInfo FindMethodForEvent(string name, object target)
        {
            return FindValidMethod(target, name, new[] { typeof(T0), typeof(T1), typeof(T2), typeof(T3) });
        }

        internal override ListenerCall CreateCallForMethod(object target, MethodInfo method)
        {
            return new CallbackListenerCall<T0, T1, T2, T3>(target, method);
        }
    }
}
