using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // Script classes of the component queries.
    public interface IQueried
    {
    }

    public class QueriedScript : MonoBehaviour, IQueried
    {
    }

    public class DerivedQueriedScript : QueriedScript
    {
    }

    public class OtherScript : MonoBehaviour
    {
    }

    public static class ComponentLists
    {
        // A list of count distinct unbound components.
        public static List<Component> Filled(int count)
        {
            List<Component> list = new List<Component>();
            for (int i = 0; i < count; ++i)
                list.Add(new Component());
            return list;
        }

        public static List<Component> Empty()
        {
            return new List<Component>();
        }

        public static IEnumerator<Component> Enumerate(List<Component> list)
        {
            return list.GetEnumerator();
        }

        // "modified" when the list changed since the enumerator was taken, else "unchanged".
        public static string Step(IEnumerator<Component> enumerator)
        {
            try
            {
                enumerator.MoveNext();
                return "unchanged";
            }
            catch (InvalidOperationException)
            {
                return "modified";
            }
        }

        public static int Count(List<Component> list)
        {
            return list.Count;
        }

        public static Component At(List<Component> list, int index)
        {
            return list[index];
        }
    }

    // Script classes of the attribute queries.
    public class Unordered : MonoBehaviour
    {
    }

    [DefaultExecutionOrder(-50)]
    public class Ordered : MonoBehaviour
    {
    }

    public class DerivedFromOrdered : Ordered
    {
    }

    public class ThrowingOrder : DefaultExecutionOrder
    {
        public ThrowingOrder() : base(7)
        {
            throw new InvalidOperationException("order attribute");
        }
    }

    [ThrowingOrder]
    public class OrderedByThrowing : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Transform), typeof(Behaviour))]
    public class RequiresTwo : MonoBehaviour
    {
    }

    [RequireComponent(typeof(GameObject))]
    public class RequiresMore : RequiresTwo
    {
    }

    public class InheritsRequirements : RequiresTwo
    {
    }

    [DisallowMultipleComponent]
    public class SingleBase : MonoBehaviour
    {
    }

    public class DerivedSingle : SingleBase
    {
    }

    [DisallowMultipleComponent]
    public class DerivedSingleAgain : DerivedSingle
    {
    }

    [RequireComponent(typeof(Transform))]
    public class RequiresOne : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Transform))]
    [RequireComponent(typeof(Behaviour), typeof(GameObject))]
    public class RequiresInTwoAttributes : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Behaviour))]
    public class RequiresOverScriptedBase : RequiresOne
    {
    }

    [ExecuteInEditMode]
    public class RunsInEditMode : MonoBehaviour
    {
    }

    [ExecuteAlways]
    public class RunsAlways : RunsInEditMode
    {
    }

    public class InheritsRunsAlways : RunsAlways
    {
    }

    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true, Inherited = false)]
    public class MethodOnlyAttribute : Attribute
    {
    }

    public class DerivedMethodOnlyAttribute : MethodOnlyAttribute
    {
    }

    public class WithoutUsageAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public class NotInheritedAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class)]
    public class InheritedAttribute : Attribute
    {
    }

    [NotInherited]
    [Inherited]
    public class AttributedBase
    {
    }

    public class AttributedDerived : AttributedBase
    {
    }

    // The managed checks of behaviours and components: each answers the name of the exception the
    // call raised, or "none".
    public static class BehaviourChecks
    {
        internal static string Outcome(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception exception)
            {
                return exception.GetType().Name;
            }
        }

        public static string InvokeRepeatedly(MonoBehaviour behaviour, float repeatRate)
        {
            return Outcome(() => behaviour.InvokeRepeatedly("Tick", 1.0f, repeatRate));
        }

        public static string InvokeDelayed(MonoBehaviour behaviour)
        {
            return Outcome(() => behaviour.InvokeDelayed("Tick", 1.0f));
        }

        public static string StartByName(MonoBehaviour behaviour, string methodName)
        {
            return Outcome(() => behaviour.StartCoroutine(methodName));
        }

        public static string StartNullRoutine(MonoBehaviour behaviour)
        {
            return Outcome(() => behaviour.StartCoroutine((IEnumerator)null));
        }

        public static string StopNullCoroutine(MonoBehaviour behaviour)
        {
            return Outcome(() => behaviour.StopCoroutine((Coroutine)null));
        }

        public static string StopByName(MonoBehaviour behaviour, string methodName)
        {
            return Outcome(() => behaviour.StopCoroutine(methodName));
        }

        public static string GetComponent(Component component)
        {
            return Outcome(() => component.GetComponent(typeof(Transform)));
        }
    }
}

namespace ScriptingTests.Named
{
    // A script class named like an engine class.
    public class Transform : VuzadEngine.MonoBehaviour
    {
    }
}
