using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Threading;

namespace VuzadEngine.Events
{
    public delegate void VuzadEventCallback();
    public delegate void VuzadEventCallback<T0>(T0 arg0);
    public delegate void VuzadEventCallback<T0, T1>(T0 arg0, T1 arg1);
    public delegate void VuzadEventCallback<T0, T1, T2>(T0 arg0, T1 arg1, T2 arg2);
    public delegate void VuzadEventCallback<T0, T1, T2, T3>(T0 arg0, T1 arg1, T2 arg2, T3 arg3);

    // One callable entry of an event: a run-time callback or a bound persistent listener.
    abstract class ListenerCall
    {
        const string kArgumentCountMessage = "The argument array does not hold as many values as the listener takes.";
        const string kArgumentTypeMessage = "A listener argument is of the wrong type. Type: {0} Expected: {1}";

        protected ListenerCall()
        {
        }

        protected ListenerCall(object target, MethodInfo method)
        {
            if (target == null)
                throw new ArgumentNullException("target");
            if (method == null)
                throw new ArgumentNullException("method");
        }

        public abstract void Invoke(object[] args);

        // Whether this entry calls that method on that target.
        public abstract bool Find(object target, MethodInfo method);

        // False once the delegate's target is a destroyed engine object. Inlined into the calls;
        // the liveness test stays out of line, which keeps the common path short.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected static bool AllowInvoke(Delegate d)
        {
            return !(d.Target is Object) || IsLive((Object)d.Target);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static bool IsLive(Object engineObject)
        {
            return engineObject != null;
        }

        protected static void CheckArgument<T>(object arg)
        {
            if (arg == null || arg is T)
                return;
            throw new ArgumentException(VuzadString.Format(kArgumentTypeMessage, arg.GetType(), typeof(T)));
        }

        protected static void CheckArgumentCount(object[] args, int count)
        {
            if (args.Length != count)
                throw new ArgumentException(kArgumentCountMessage);
        }

        protected static bool Matches(Delegate callback, object target, MethodInfo method)
        {
            return ReferenceEquals(callback.Target, target) && callback.Method.Equals(method);
        }

        // Combines into or removes from a delegate field without a lock: retried until no other
        // thread changed the field in between.
        protected static void Update<D>(ref D field, Delegate change, bool combine) where D : class
        {
            D seen = field;
            while (true)
            {
                Delegate updated = combine ? Delegate.Combine(seen as Delegate, change) : Delegate.Remove(seen as Delegate, change);
                D typed = updated as D;
                if (updated != null && typed == null)
                    throw new InvalidCastException();
                D previous = Interlocked.CompareExchange(ref field, typed, seen);
                if (ReferenceEquals(previous, seen))
                    return;
                seen = previous;
            }
        }

        protected static D CreateDelegate<D>(object target, MethodInfo method) where D : class
        {
            Delegate created = Delegate.CreateDelegate(typeof(D), target, method);
            D typed = created as D;
            if (typed == null)
                throw new InvalidCastException();
            return typed;
        }
    }

    class CallbackListenerCall : ListenerCall
    {
        VuzadEventCallback m_Callback;

        public CallbackListenerCall(VuzadEventCallback callback)
        {
            Update(ref m_Callback, callback, true);
        }

        public CallbackListenerCall(object target, MethodInfo method)
            : base(target, method)
        {
            Update(ref m_Callback, CreateDelegate<VuzadEventCallback>(target, method), true);
        }

        public void Invoke()
        {
            if (AllowInvoke(m_Callback))
                m_Callback();
        }

        public override void Invoke(object[] args)
        {
            Invoke();
        }

        public override bool Find(object target, MethodInfo method)
        {
            return Matches(m_Callback, target, method);
        }
    }

    class CallbackListenerCall<T0> : ListenerCall
    {
        internal VuzadEventCallback<T0> m_Callback;

        public CallbackListenerCall(object target, MethodInfo method)
            : base(target, method)
        {
            Update(ref m_Callback, CreateDelegate<VuzadEventCallback<T0>>(target, method), true);
        }

        public CallbackListenerCall(VuzadEventCallback<T0> callback)
        {
            Update(ref m_Callback, callback, true);
        }

        public void AddCallback(VuzadEventCallback<T0> callback)
        {
            Update(ref m_Callback, callback, true);
        }

        public void RemoveCallback(VuzadEventCallback<T0> callback)
        {
            Update(ref m_Callback, callback, false);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 1);
            CheckArgument<T0>(args[0]);
            if (!AllowInvoke(m_Callback))
                return;
            m_Callback((T0)args[0]);
        }

        public virtual void Invoke(T0 value)
        {
            InvokeCallback(value);
        }

        // The typed call without the virtual slot, for the fixed-argument form.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected void InvokeCallback(T0 value)
        {
            VuzadEventCallback<T0> callback = m_Callback;
            if (AllowInvoke(callback))
                callback(value);
        }

        public override bool Find(object target, MethodInfo method)
        {
            return Matches(m_Callback, target, method);
        }
    }

    class CallbackListenerCall<T0, T1> : ListenerCall
    {
        readonly VuzadEventCallback<T0, T1> m_Callback;

        public CallbackListenerCall(object target, MethodInfo method)
            : base(target, method)
        {
            m_Callback = CreateDelegate<VuzadEventCallback<T0, T1>>(target, method);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 2);
            CheckArgument<T0>(args[0]);
            CheckArgument<T1>(args[1]);
            if (!AllowInvoke(m_Callback))
                return;
            m_Callback((T0)args[0], (T1)args[1]);
        }

        public override bool Find(object target, MethodInfo method)
        {
            return Matches(m_Callback, target, method);
        }
    }

    class CallbackListenerCall<T0, T1, T2> : ListenerCall
    {
        readonly VuzadEventCallback<T0, T1, T2> m_Callback;

        public CallbackListenerCall(object target, MethodInfo method)
            : base(target, method)
        {
            m_Callback = CreateDelegate<VuzadEventCallback<T0, T1, T2>>(target, method);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 3);
            CheckArgument<T0>(args[0]);
            CheckArgument<T1>(args[1]);
            CheckArgument<T2>(args[2]);
            if (!AllowInvoke(m_Callback))
                return;
            m_Callback((T0)args[0], (T1)args[1], (T2)args[2]);
        }

        public override bool Find(object target, MethodInfo method)
        {
            return Matches(m_Callback, target, method);
        }
    }

    class CallbackListenerCall<T0, T1, T2, T3> : ListenerCall
    {
        readonly VuzadEventCallback<T0, T1, T2, T3> m_Callback;

        public CallbackListenerCall(object target, MethodInfo method)
            : base(target, method)
        {
            m_Callback = CreateDelegate<VuzadEventCallback<T0, T1, T2, T3>>(target, method);
        }

        public override void Invoke(object[] args)
        {
            CheckArgumentCount(args, 4);
            CheckArgument<T0>(args[0]);
            CheckArgument<T1>(args[1]);
            CheckArgument<T2>(args[2]);
            CheckArgument<T3>(args[3]);
            if (!AllowInvoke(m_Callback))
                return;
            m_Callback((T0)args[0], (T1)args[1], (T2)args[2], (T3)args[3]);
        }

        public override bool Find(object target, MethodInfo method)
        {
            return Matches(m_Callback, target, method);
        }
    }

    // A persistent listener with a stored argument: the event's own values are ignored.
    class FixedArgumentListenerCall<T> : CallbackListenerCall<T>
    {
        readonly T m_Argument;

        public FixedArgumentListenerCall(Object target, MethodInfo method, T argument)
            : base(target, method)
        {
            m_Argument = argument;
        }

        public override void Invoke(object[] args)
        {
            InvokeCallback(m_Argument);
        }

        public override void Invoke(T value)
        {
            InvokeCallback(m_Argument);
        }
    }
}
