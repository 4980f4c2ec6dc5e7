using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the Animator's live rows (strings first, then objects); each answers text.
    public static class AnimatorRows
    {
        // "<bound> <controller read back is the one assigned>" after adding an Animator and
        // assigning the controller.
        public static string AddAndAssign(GameObject gameObject, RuntimeAnimatorController controller)
        {
            Animator animator = gameObject.AddComponent<Animator>();
            if (animator == null)
                return "no animator";
            bool before = animator.hasBoundPlayables;
            animator.runtimeAnimatorController = controller;
            return before + " " + animator.hasBoundPlayables + " " + (animator.runtimeAnimatorController == controller);
        }

        public static string SetParameters(string name, string trigger, Animator animator)
        {
            return ModuleFaces.Outcome(() =>
            {
                animator.SetTrigger(name);
                animator.SetTrigger(trigger);
            });
        }

        public static string ResetTrigger(string name, Animator animator)
        {
            return ModuleFaces.Outcome(() => animator.ResetTrigger(name));
        }

        public static void SetSpeed(string speed, Animator animator)
        {
            animator.speed = float.Parse(speed, System.Globalization.CultureInfo.InvariantCulture);
        }

        // Play by name alone (any layer, the current time), or with layer 0 and time 0.
        public static void Play(string state, string restart, Animator animator)
        {
            if (restart == "restart")
                animator.Play(state, 0, 0.0f);
            else
                animator.Play(state);
        }

        // Makes the named call on an Animator whose native object may be gone: "none", or
        // "<exception type>|<message>".
        public static string OnDestroyed(string call, VuzadEngine.Object target, VuzadEngine.Object other)
        {
            Animator animator = (Animator)target;
            try
            {
                switch (call)
                {
                    case "SetBool": animator.SetBool("open", true); break;
                    case "SetTrigger": animator.SetTrigger("open"); break;
                    case "ResetTrigger": animator.ResetTrigger("open"); break;
                    case "Play": animator.Play("Base Layer.Closed"); break;
                    case "set_speed": animator.speed = 1.0f; break;
                    case "hasBoundPlayables": Use(animator.hasBoundPlayables); break;
                    case "runtimeAnimatorController": Use(animator.runtimeAnimatorController); break;
                    case "set_runtimeAnimatorController": animator.runtimeAnimatorController = null; break;
                    default: return "unknown call " + call;
                }
                return "none";
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }

        static void Use(object value)
        {
        }
    }
}
