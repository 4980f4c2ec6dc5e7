using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;

namespace VuzadSamples
{
    // What follows the end of a pass.
    public enum TweenLoopKind
    {
        None = 0,
        Restart = 1,
        BackAndForth = 2,
    }

    // The material colour property a colour tween reads and writes: each member's name is the
    // property's name.
    public enum TweenColorProperty
    {
        _Color = 0,
        _TintColor = 1,
        _SpecColor = 2,
        _EmissionColor = 3,
    }

    // One running tween: the component on the object it animates. The launcher puts the tween's
    // table at the front of the registry and adds the component, whose awake hook takes that
    // table; its start waits for the delay and begins the first pass, every update advances the
    // eased fraction and applies it, and the end of a pass loops or removes the tween.
    public partial class HashtableTweenEngine : MonoBehaviour
    {
        internal const string kCallbackNotTextMessage = "A tween callback must be given as the name of a message; the tween is removed.";
        internal const string kColourPropertyWarning = "The tween's colour property names no colour property; the default is used.";
        internal const string kLoopWarning = "The tween's loop names no loop kind; the tween does not loop.";
        internal const string kEasingWarning = "The tween's easing names no easing kind; the default easing is used.";
        internal const string kSpaceWarning = "The tween's space names no space; the default space is used.";
        const string kDelayCoroutine = "DelayCoroutine";
        const string kRestartCoroutine = "RestartCoroutine";

        // The tables of the tweens launched and not yet removed, the newest first.
        public static readonly List<TweenArguments> TweenRegistry;

        static HashtableTweenEngine()
        {
            TweenRegistry = new List<TweenArguments>();
        }

        // The tween record.
        internal string m_TweenId;
        internal string m_KindName;
        internal string m_MethodName;
        internal EasingKind m_EasingKind;
        internal float m_Duration;
        internal float m_Delay;
        internal TweenLoopKind m_LoopKind;
        internal bool m_Running;
        internal bool m_Paused;
        internal string m_TweenName;
        internal float m_Elapsed;
        internal float m_Fraction;
        internal float m_DelayBeganAt;
        internal bool m_LocalSpace;
        internal bool m_RestartPass;
        internal bool m_Backwards;
        internal bool m_PausedInDelay;
        internal bool m_PhysicsDriven;
        internal TweenArguments m_Arguments;
        internal Space m_MoveSpace;
        internal EasingEvaluator m_EasingFunction;
        internal TweenApplyStep m_ApplyStep;
        internal AudioSource m_AudioTarget;
        internal Vector3[] m_Vec3Slots;
        internal Vector2[] m_Vec2Slots;
        internal Color[,] m_ColorSlots;
        internal float[] m_FloatSlots;
        internal Rect[] m_RectSlots;
        internal CatmullRomPath m_PathSpline;
        internal Vector3 m_PositionBefore;
        internal Vector3 m_PositionAfter;
        internal TweenColorProperty m_ColorProperty;
        internal float m_LastRealClock;
        internal bool m_UnscaledTime;
        internal Transform m_CachedTransform;
        // The delay coroutine waited out its delay without a pause: the waiting start begins the pass.
        bool m_DelayWaited;

        public HashtableTweenEngine()
        {
        }

        public HashtableTweenEngine(TweenArguments arguments)
        {
            m_Arguments = arguments;
        }

        // Registers the table and adds the tween's component to the target; the component's awake
        // hook, which runs before the add returns, takes the newest table of its object: this one.
        public static void LaunchTween(GameObject target, TweenArguments table)
        {
            if (!table.ContainsKey(TweenKeys.Id))
                table[TweenKeys.Id] = GenerateTweenId();
            if (!table.ContainsKey(TweenKeys.Target))
                table[TweenKeys.Target] = target;
            TweenRegistry.Insert(0, table);
            target.AddComponent<HashtableTweenEngine>();
        }

        // Removes the first registry table carrying the tween's id, and the tween's component at
        // the end of the frame (also when no table matched).
        public static void RemoveTween(HashtableTweenEngine tween)
        {
            for (int i = 0; i < TweenRegistry.Count; ++i)
            {
                if (TweenRegistry[i][TweenKeys.Id] as string == tween.m_TweenId)
                {
                    TweenRegistry.RemoveAt(i);
                    break;
                }
            }
            Destroy(tween);
        }

        // A new random identifier: 36 characters, lower-case hexadecimal digits in groups of
        // 8-4-4-4-12 joined by hyphens.
        public static string GenerateTweenId()
        {
            return Guid.NewGuid().ToString();
        }

        // The record from the newest registry table of this object, over the defaults. A table
        // naming no member of an enumeration falls back with a warning; any other ill-typed value
        // ends the retrieval with a cast error.
        internal void RetrieveTweenArguments()
        {
            foreach (TweenArguments table in TweenRegistry)
            {
                if (table[TweenKeys.Target] as GameObject == gameObject)
                {
                    m_Arguments = table;
                    break;
                }
            }
            m_TweenId = m_Arguments.ReadText(TweenKeys.Id);
            m_KindName = m_Arguments.ReadText(TweenKeys.Kind);
            m_TweenName = m_Arguments.ReadText(TweenKeys.Name);
            m_MethodName = m_Arguments.ReadText(TweenKeys.Method);
            m_Duration = m_Arguments.ReadFloat(TweenKeys.Duration, TweenDefaults.Duration);
            if (GetComponent<Rigidbody>() != null)
                m_PhysicsDriven = true;
            m_Delay = m_Arguments.ReadFloat(TweenKeys.Delay, TweenDefaults.Delay);
            m_ColorProperty = m_Arguments.ReadEnum(TweenKeys.ColourProperty, TweenDefaults.ColourProperty, kColourPropertyWarning);
            m_LoopKind = m_Arguments.ReadEnum(TweenKeys.Loop, TweenLoopKind.None, kLoopWarning);
            m_EasingKind = m_Arguments.ReadEnum(TweenKeys.Easing, TweenDefaults.Easing, kEasingWarning);
            m_MoveSpace = m_Arguments.ReadEnum(TweenKeys.Space, TweenDefaults.Space, kSpaceWarning);
            m_LocalSpace = m_Arguments.ReadBool(TweenKeys.IsLocal, TweenDefaults.IsLocal);
            m_UnscaledTime = m_Arguments.ReadBool(TweenKeys.RealTime, TweenDefaults.RealTime);
            SelectEasingEvaluator();
        }

        // Binds the curve of the record's easing kind; a kind without one leaves the evaluator.
        internal void SelectEasingEvaluator()
        {
            if ((uint)m_EasingKind < 32u)
                m_EasingFunction = new EasingEvaluator(EasingCurves.CurveOf(m_EasingKind));
        }

        void Awake()
        {
            m_CachedTransform = transform;
            RetrieveTweenArguments();
            m_LastRealClock = Time.realtimeSinceStartup;
        }

        IEnumerator Start()
        {
            if (m_Delay > 0.0f)
            {
                yield return StartCoroutine(kDelayCoroutine);
                // A delay stopped by a pause is begun by the delay coroutine after the resume.
                if (!m_DelayWaited)
                    yield break;
            }
            BeginPass();
        }

        IEnumerator DelayCoroutine()
        {
            m_DelayBeganAt = Time.time;
            yield return new WaitForSeconds(m_Delay);
            if (m_PausedInDelay)
            {
                m_PausedInDelay = false;
                BeginPass();
            }
            else
            {
                m_DelayWaited = true;
            }
        }

        IEnumerator RestartCoroutine()
        {
            if (m_Delay > 0.0f)
            {
                m_DelayBeganAt = Time.time;
                yield return new WaitForSeconds(m_Delay);
            }
            m_RestartPass = true;
            BeginPass();
        }

        void BeginPass()
        {
            SendTweenCallback(TweenKeys.OnStart);
            if (!m_RestartPass)
            {
                ResolveTweenConflicts();
                if (!TargetDispatcher())
                    return;
            }
            if (m_KindName == TweenKind.ClipPlay)
                m_AudioTarget.PlayOneShot(m_AudioTarget.clip);
            m_Running = true;
        }

        void Update()
        {
            if (m_Running && !m_PhysicsDriven)
                StepOrComplete();
        }

        void FixedUpdate()
        {
            if (m_Running && m_PhysicsDriven)
                StepOrComplete();
        }

        // One frame step while the fraction left by the previous update is short of the pass's
        // end, else the end of the pass (also for a fraction that is not a number). A pass of no
        // length lands on its end values at once.
        void StepOrComplete()
        {
            if (m_Duration <= 0.0f)
            {
                m_Fraction = m_Backwards ? 0.0f : 1.0f;
                CompletePass();
            }
            else if ((!m_Backwards && m_Fraction < 1.0f) || (m_Backwards && m_Fraction > 0.0f))
            {
                FrameStep();
            }
            else
            {
                CompletePass();
            }
        }

        void FrameStep()
        {
            m_ApplyStep();
            SendTweenCallback(TweenKeys.OnUpdate);
            AdvanceFraction();
        }

        void AdvanceFraction()
        {
            float step = m_UnscaledTime ? Time.realtimeSinceStartup - m_LastRealClock : Time.deltaTime;
            m_Elapsed += step;
            m_Fraction = m_Backwards ? 1.0f - m_Elapsed / m_Duration : m_Elapsed / m_Duration;
            m_LastRealClock = Time.realtimeSinceStartup;
        }

        void CompletePass()
        {
            m_Running = false;
            m_Fraction = m_Fraction > 0.5f ? 1.0f : 0.0f;
            m_ApplyStep();
            if (m_KindName == TweenKind.Value)
                SendTweenCallback(TweenKeys.OnUpdate);
            if (m_LoopKind == TweenLoopKind.None)
                RemoveTween(this);
            else
                ScheduleNextPass();
            SendTweenCallback(TweenKeys.OnComplete);
        }

        void ScheduleNextPass()
        {
            switch (m_LoopKind)
            {
                case TweenLoopKind.BackAndForth:
                    m_Backwards = !m_Backwards;
                    m_Elapsed = 0.0f;
                    StartCoroutine(kRestartCoroutine);
                    break;
                case TweenLoopKind.Restart:
                    m_Elapsed = 0.0f;
                    m_Fraction = 0.0f;
                    m_ApplyStep();
                    StartCoroutine(kRestartCoroutine);
                    break;
            }
        }

        // Waits out the rest of a delay that a pause interrupted; the delay coroutine then begins
        // the pass.
        void RestartDelay()
        {
            StartCoroutine(kDelayCoroutine);
        }

        // Resumes a paused tween: a delay it was paused in is waited out again, else the frame
        // steps simply go on. Disabling the component (the pause) needs no hook of its own.
        void OnEnable()
        {
            if (!m_Paused)
                return;
            m_Paused = false;
            if (m_Delay > 0.0f)
            {
                m_PausedInDelay = true;
                RestartDelay();
            }
        }

        // Sends the message named under the key to the callback's receiver (the object under the
        // key followed by the target key, else this object) with the callback's parameter. Tweens
        // started for a target's children send none.
        void SendTweenCallback(string key)
        {
            if (!m_Arguments.ContainsKey(key) || m_Arguments.ContainsKey(TweenKeys.IsChild))
                return;
            string receiverKey = TweenKeys.CallbackTarget(key);
            GameObject receiver = m_Arguments.ContainsKey(receiverKey) ? (GameObject)m_Arguments[receiverKey] : gameObject;
            object message = m_Arguments[key];
            if (message.GetType() != typeof(string))
            {
                Debug.LogError(kCallbackNotTextMessage);
                RemoveTween(this);
                return;
            }
            receiver.SendMessage((string)message, m_Arguments[TweenKeys.CallbackParams(key)], SendMessageOptions.DontRequireReceiver);
        }

        // At the start of the first pass: a running tween of the same kind and method on this
        // object with a different table is replaced; one with an equal table (ids aside) keeps
        // running and this tween is dropped. Meeting a value tween ends the check.
        void ResolveTweenConflicts()
        {
            foreach (HashtableTweenEngine other in GetComponents<HashtableTweenEngine>())
            {
                if (other.m_KindName == TweenKind.Value)
                    return;
                if (!other.m_Running || other.m_KindName != m_KindName)
                    continue;
                if (other.m_MethodName != m_MethodName)
                    return;
                if (other.m_Arguments.Count != m_Arguments.Count)
                {
                    RemoveTween(other);
                    return;
                }
                foreach (DictionaryEntry entry in m_Arguments)
                {
                    if (!other.m_Arguments.ContainsKey(entry.Key) ||
                        (!Equals(entry.Value, other.m_Arguments[entry.Key]) && (string)entry.Key != TweenKeys.Id))
                    {
                        RemoveTween(other);
                        return;
                    }
                }
                RemoveTween(this);
            }
        }
    }
}
