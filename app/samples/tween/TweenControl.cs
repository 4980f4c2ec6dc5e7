using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;

namespace VuzadSamples
{
    // Pausing, resuming, stopping and counting running tweens: those of one object (with its
    // descendants when asked), those whose kind and method begin with a text, those of a name, or
    // every registered tween. The forms without an object go through the registry's targets.
    public partial class HashtableTweenEngine
    {
        internal const string kInertMessage = "This tween operation is not available; nothing was done.";

        // The kind and method texts run together, cut to the query's length, equal the query in
        // any letter case; a shorter combined text does not match. Both fold by the invariant
        // culture, as the keys do, so that a locale with a dotless i still matches "POSITION".
        static bool KindMatches(string kind, string method, string query)
        {
            string combined = (kind ?? "") + (method ?? "");
            if (combined.Length < query.Length)
                return false;
            return combined.Substring(0, query.Length).ToLowerInvariant() == query.ToLowerInvariant();
        }

        // The targets of every registry table, one per table, taken before any is changed.
        static List<GameObject> RegistryTargets()
        {
            List<GameObject> targets = new List<GameObject>();
            foreach (TweenArguments table in TweenRegistry)
                targets.Add((GameObject)table[TweenKeys.Target]);
            return targets;
        }

        // The action on each tween of the target that the filter accepts, then (with children) on
        // each descendant, depth first.
        static void ForTweens(GameObject target, Func<HashtableTweenEngine, bool> accept, bool withChildren, Action<HashtableTweenEngine> action)
        {
            foreach (HashtableTweenEngine tween in target.GetComponents<HashtableTweenEngine>())
                if (accept(tween))
                    action(tween);
            if (!withChildren)
                return;
            foreach (Transform child in target.transform)
                ForTweens(child.gameObject, accept, true, action);
        }

        static bool Any(HashtableTweenEngine tween) { return true; }

        static Func<HashtableTweenEngine, bool> OfKind(string query)
        {
            return tween => KindMatches(tween.m_KindName, tween.m_MethodName, query);
        }

        static void ForRegistryTargets(Func<HashtableTweenEngine, bool> accept, Action<HashtableTweenEngine> action)
        {
            foreach (GameObject target in RegistryTargets())
                ForTweens(target, accept, false, action);
        }

        static void Resume(HashtableTweenEngine tween)
        {
            tween.enabled = true;
        }

        // A pause inside the delay keeps what is left of it; the component is disabled, so its
        // per-frame hooks stop.
        static void Pause(HashtableTweenEngine tween)
        {
            if (tween.m_Delay > 0.0f)
            {
                tween.m_Delay -= Time.time - tween.m_DelayBeganAt;
                tween.StopCoroutine(kDelayCoroutine);
            }
            tween.m_Paused = true;
            tween.enabled = false;
        }

        static void Stop(HashtableTweenEngine tween)
        {
            RemoveTween(tween);
        }

        public static void ResumeTweens(GameObject target) { ForTweens(target, Any, false, Resume); }
        public static void ResumeTweens(GameObject target, bool withChildren) { ForTweens(target, Any, withChildren, Resume); }
        public static void ResumeTweens(GameObject target, string kind) { ForTweens(target, OfKind(kind), false, Resume); }
        public static void ResumeTweens(GameObject target, string kind, bool withChildren) { ForTweens(target, OfKind(kind), withChildren, Resume); }
        public static void ResumeTweens() { ForRegistryTargets(Any, Resume); }
        public static void ResumeTweens(string kind) { ForRegistryTargets(OfKind(kind), Resume); }

        public static void PauseTweens(GameObject target) { ForTweens(target, Any, false, Pause); }
        public static void PauseTweens(GameObject target, bool withChildren) { ForTweens(target, Any, withChildren, Pause); }
        public static void PauseTweens(GameObject target, string kind) { ForTweens(target, OfKind(kind), false, Pause); }
        public static void PauseTweens(GameObject target, string kind, bool withChildren) { ForTweens(target, OfKind(kind), withChildren, Pause); }
        public static void PauseTweens() { ForRegistryTargets(Any, Pause); }
        public static void PauseTweens(string kind) { ForRegistryTargets(OfKind(kind), Pause); }

        public static void StopTweens(GameObject target) { ForTweens(target, Any, false, Stop); }
        public static void StopTweens(GameObject target, bool withChildren) { ForTweens(target, Any, withChildren, Stop); }
        public static void StopTweens(GameObject target, string kind) { ForTweens(target, OfKind(kind), false, Stop); }
        public static void StopTweens(GameObject target, string kind, bool withChildren) { ForTweens(target, OfKind(kind), withChildren, Stop); }
        public static void StopTweens(string kind) { ForRegistryTargets(OfKind(kind), Stop); }

        // Every tween stopped; the registry is cleared after, which also drops tables whose
        // target is gone.
        public static void StopTweens()
        {
            ForRegistryTargets(Any, Stop);
            TweenRegistry.Clear();
        }

        static Func<HashtableTweenEngine, bool> Named(string name)
        {
            return tween => string.Equals(tween.m_TweenName, name, StringComparison.Ordinal);
        }

        public static void StopTweensNamed(string name) { ForRegistryTargets(Named(name), Stop); }
        public static void StopTweensNamed(GameObject target, string name) { ForTweens(target, Named(name), false, Stop); }
        public static void StopTweensNamed(GameObject target, string name, bool withChildren) { ForTweens(target, Named(name), withChildren, Stop); }

        public static int CountTweens()
        {
            return TweenRegistry.Count;
        }

        public static int CountTweens(string kind)
        {
            int count = 0;
            foreach (TweenArguments table in TweenRegistry)
                if (KindMatches((string)table[TweenKeys.Kind], (string)table[TweenKeys.Method], kind))
                    ++count;
            return count;
        }

        public static int CountTweens(GameObject target)
        {
            return target.GetComponents<HashtableTweenEngine>().Length;
        }

        public static int CountTweens(GameObject target, string kind)
        {
            int count = 0;
            ForTweens(target, OfKind(kind), false, tween => ++count);
            return count;
        }

        // Operations kept for callers of older versions: each only warns.
        public static void PauseEveryTweenOfScene() { Debug.LogWarning(kInertMessage); }
        public static void ResumeEveryTweenOfScene() { Debug.LogWarning(kInertMessage); }
        public static void StopEveryTweenOfScene() { Debug.LogWarning(kInertMessage); }
        public static HashtableTweenEngine FindTween() { Debug.LogWarning(kInertMessage); return null; }
        public static TweenArguments FindTweenArguments() { Debug.LogWarning(kInertMessage); return null; }
        public static GameObject FindTweenTarget() { Debug.LogWarning(kInertMessage); return null; }
    }
}
