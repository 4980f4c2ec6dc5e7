using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // Runs the tween engine's checks in the player, one after the other: argument retrieval and
    // defaults, the life cycle of passes and loops over frames of the virtual clock (1/60 s),
    // conflicts and a pause in a delay, and the colour, value and audio targets. The tweens send
    // their callbacks here; each test reads the events they left.
    public class TweenProbe : MonoBehaviour
    {
        // A renderer with three materials, and a clip of two seconds.
        public Renderer triple;
        public AudioClip twoSeconds;

        const string kStarted = "Started";
        const string kUpdated = "Updated";
        const string kCompleted = "Completed";
        static readonly string kUpdateParams = TweenKeys.CallbackParams(TweenKeys.OnUpdate);

        // "start TAG", "update VALUE" and "complete TAG", each with the frame it came in.
        readonly List<string> m_Events = new List<string>();
        readonly List<int> m_Frames = new List<int>();

        void Started(object tag) { Record("start " + tag); }
        void Updated(object value) { Record("update " + (value is float ? Text((float)value) : "" + value)); }
        void Completed(object tag) { Record("complete " + tag); }

        void Record(string text)
        {
            m_Events.Add(text);
            m_Frames.Add(Time.frameCount);
        }

        // A table of the pairs with this probe as the receiver of every callback.
        TweenArguments Table(params object[] pairs)
        {
            TweenArguments table = TweenArguments.CleanArguments(TweenArguments.BuildArguments(pairs));
            foreach (string callback in new[] {TweenKeys.OnStart, TweenKeys.OnUpdate, TweenKeys.OnComplete})
            {
                if (!table.ContainsKey(callback))
                    continue;
                table[TweenKeys.CallbackTarget(callback)] = gameObject;
                // The receivers take one parameter; the engine sends none for a null one.
                if (!table.ContainsKey(TweenKeys.CallbackParams(callback)))
                    table[TweenKeys.CallbackParams(callback)] = "";
            }
            return table;
        }

        // A float value tween from 0 to 1 on a new object, with the further pairs; its record.
        HashtableTweenEngine LaunchValue(string name, params object[] pairs)
        {
            TweenArguments table = Table(TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Float, TweenKeys.From, 0.0f, TweenKeys.To, 1.0f,
                                         TweenKeys.OnUpdate, kUpdated, TweenKeys.OnComplete, kCompleted);
            TweenArguments more = Table(pairs);
            foreach (DictionaryEntry entry in more)
                table[entry.Key] = entry.Value;
            GameObject target = new GameObject(name);
            HashtableTweenEngine.LaunchTween(target, table);
            return target.GetComponent<HashtableTweenEngine>();
        }

        IEnumerator Until(Func<bool> condition, float seconds)
        {
            float end = Time.time + seconds;
            while (!condition() && Time.time < end)
                yield return null;
        }

        void Clear()
        {
            m_Events.Clear();
            m_Frames.Clear();
        }

        float[] UpdateValues()
        {
            List<float> values = new List<float>();
            foreach (string text in m_Events)
                if (text.StartsWith("update ", StringComparison.Ordinal))
                    values.Add(float.Parse(text.Substring(7), System.Globalization.CultureInfo.InvariantCulture));
            return values.ToArray();
        }

        void Awake()
        {
            Application.targetFrameRate = 60;
        }

        IEnumerator Start()
        {
            yield return null;
            TweenTableChecks.RunAll();
            TweenTableChecks.TraceHandles();
            Check("DefaultsFillWhatTheTableLeavesOut", Defaults);
            Check("EnumerationTextsInAnyCaseAndUnknownOnesWarn", EnumerationTexts);
            Check("TwoLaunchesInOneFrameTakeTheirOwnTables", TwoLaunches);
            Check("ACallerIdIsKeptAndRemovalTakesItsNewestTable", CallerIds);
            yield return OnePass();
            yield return LongFrame();
            yield return FixedSteps();
            yield return RestartLoop();
            yield return BackAndForthLoop();
            yield return Conflicts();
            yield return CallbackRules();
            yield return PauseInDelay();
            yield return ColourTargets();
            yield return ValueDurations();
            yield return AudioTargets();
            Note("tween checks done");
            Application.Quit();
        }

        string Defaults()
        {
            HashtableTweenEngine tween = LaunchValue("Defaults");
            EasingEvaluator curve = tween.m_EasingFunction;
            string failure = All(Expect(tween.m_Duration == 1.0f && tween.m_Delay == 0.0f, "duration " + tween.m_Duration + ", delay " + tween.m_Delay),
                                 Expect(tween.m_LoopKind == TweenLoopKind.None && (int)tween.m_EasingKind == 16 && (int)tween.m_MoveSpace == 1,
                                        "loop " + tween.m_LoopKind + ", easing " + tween.m_EasingKind + ", space " + tween.m_MoveSpace),
                                 Expect(!tween.m_LocalSpace && !tween.m_UnscaledTime && !tween.m_PhysicsDriven, "a flag is set"),
                                 Expect((int)tween.m_ColorProperty == 0 && tween.m_TweenName == null, "colour property or name"),
                                 Expect(curve != null && curve(10, 20, 0.25f) == EasingCurves.CurveOf((EasingKind)16)(10, 20, 0.25f), "the evaluator is not kind 16's"),
                                 Expect(tween.m_TweenId.Length == 36 && tween.m_Arguments[TweenKeys.Target] as GameObject == tween.gameObject,
                                        "the launch gave no id or target"),
                                 Expect(HashtableTweenEngine.TweenRegistry[0] == tween.m_Arguments, "the table is not the registry's newest"));
            HashtableTweenEngine.RemoveTween(tween);
            Destroy(tween.gameObject);
            return failure;
        }

        string EnumerationTexts()
        {
            HashtableTweenEngine named = LaunchValue("Named", TweenKeys.Easing, "qUaDiN", TweenKeys.Loop, "BACKANDFORTH", TweenKeys.Space, "world",
                                                     TweenKeys.ColourProperty, "_tintcolor");
            Note("unknown easings begin");
            HashtableTweenEngine unknown = LaunchValue("Unknown", TweenKeys.Easing, "nosuchcurve", TweenKeys.Loop, 2.0f);
            HashtableTweenEngine number = LaunchValue("Number", TweenKeys.Easing, 3.0f, TweenKeys.Space, "nowhere", TweenKeys.ColourProperty, "_Nothing");
            Note("unknown easings end");
            HashtableTweenEngine member = LaunchValue("Member", TweenKeys.Easing, EasingKind.BounceOut, TweenKeys.Loop, TweenLoopKind.Restart);
            string failure = All(Expect(named.m_EasingKind == EasingKind.QuadIn && named.m_LoopKind == TweenLoopKind.BackAndForth &&
                                        named.m_MoveSpace == Space.World && named.m_ColorProperty == TweenColorProperty._TintColor,
                                        "texts gave " + named.m_EasingKind + ", " + named.m_LoopKind + ", " + named.m_MoveSpace + ", " + named.m_ColorProperty),
                                 Expect((int)unknown.m_EasingKind == 16 && unknown.m_LoopKind == TweenLoopKind.None, "an unknown text gave " + unknown.m_EasingKind),
                                 Expect((int)number.m_EasingKind == 16 && (int)number.m_MoveSpace == 1 && (int)number.m_ColorProperty == 0,
                                        "a number gave " + number.m_EasingKind),
                                 Expect(member.m_EasingKind == EasingKind.BounceOut && member.m_LoopKind == TweenLoopKind.Restart, "members were not taken as they are"));
            foreach (HashtableTweenEngine tween in new[] {named, unknown, number, member})
            {
                HashtableTweenEngine.RemoveTween(tween);
                Destroy(tween.gameObject);
            }
            return failure;
        }

        string TwoLaunches()
        {
            GameObject target = new GameObject("Twice");
            HashtableTweenEngine.LaunchTween(target, Table(TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Float, TweenKeys.From, 0.0f,
                                                           TweenKeys.To, 1.0f, TweenKeys.Name, "first"));
            HashtableTweenEngine.LaunchTween(target, Table(TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Float, TweenKeys.From, 0.0f,
                                                           TweenKeys.To, 1.0f, TweenKeys.Name, "second", TweenKeys.Duration, 3.0f));
            HashtableTweenEngine[] tweens = target.GetComponents<HashtableTweenEngine>();
            string failure = All(Expect(tweens.Length == 2, tweens.Length + " components"),
                                 Expect(tweens.Length == 2 && tweens[0].m_TweenName == "first" && tweens[1].m_TweenName == "second" &&
                                        tweens[0].m_Duration == 1.0f && tweens[1].m_Duration == 3.0f && tweens[0].m_Arguments != tweens[1].m_Arguments,
                                        "the components share or swapped their tables"));
            foreach (HashtableTweenEngine tween in tweens)
                HashtableTweenEngine.RemoveTween(tween);
            Destroy(target);
            return failure;
        }

        string CallerIds()
        {
            HashtableTweenEngine older = LaunchValue("OlderId", TweenKeys.Id, "shared-id");
            HashtableTweenEngine newer = LaunchValue("NewerId", TweenKeys.Id, "shared-id");
            TweenArguments olderTable = older.m_Arguments;
            HashtableTweenEngine.RemoveTween(older);
            string failure = All(Expect(older.m_TweenId == "shared-id", "the caller's id was replaced"),
                                 Expect(HashtableTweenEngine.TweenRegistry.Contains(olderTable) && !HashtableTweenEngine.TweenRegistry.Contains(newer.m_Arguments),
                                        "removal did not take the newest table with the id"));
            HashtableTweenEngine.RemoveTween(newer);
            HashtableTweenEngine.RemoveTween(newer);
            failure = All(failure, Expect(!HashtableTweenEngine.TweenRegistry.Contains(olderTable), "the second removal left the older table"));
            Destroy(older.gameObject);
            Destroy(newer.gameObject);
            return failure;
        }

        // The update values of a linear float tween from 0 to 1 over `seconds`, until it completes.
        IEnumerator RunPass(HashtableTweenEngine tween, float seconds)
        {
            yield return Until(() => m_Events.Contains("complete "), seconds);
        }

        IEnumerator OnePass()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Pass", TweenKeys.Easing, "linear");
            yield return RunPass(tween, 3.0f);
            bool keptToTheEndOfTheFrame = tween != null;
            yield return null;
            float[] values = UpdateValues();
            Check("APassOfOneSecondAppliesEveryFrameAndEndsOnOne", () =>
            {
                string steps = "";
                for (int i = 0; i + 1 < values.Length; ++i)
                    if (Math.Abs(values[i] - i / 60.0f) > 1e-5f || values[i] >= 1.0f)
                        steps = "step " + i + " applied " + Text(values[i]);
                return All(Expect(values.Length == 61 || values.Length == 62, values.Length + " updates"), Expect(values.Length > 0 && values[0] == 0.0f, "the first update is not 0"),
                           steps, Expect(values.Length > 0 && values[values.Length - 1] == 1.0f, "the last update is not exactly 1"),
                           Expect(m_Events.Count > 0 && m_Events[m_Events.Count - 1] == "complete ", "the complete callback is not last"),
                           Expect(keptToTheEndOfTheFrame && tween == null, "the component was not removed at the end of the frame"));
            });
        }

        IEnumerator LongFrame()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Long", TweenKeys.Easing, "linear");
            yield return null;
            yield return null;
            tween.m_Fraction = 0.4f;
            tween.m_Elapsed = 1.3f - Time.deltaTime;
            yield return RunPass(tween, 1.0f);
            float[] values = UpdateValues();
            Check("ALongFrameEndsThePassOnExactlyOne", () =>
                All(Expect(values.Length >= 2 && values[values.Length - 2] == 0.4f && values[values.Length - 1] == 1.0f,
                           "the last updates are " + string.Join(" ", Array.ConvertAll(values, Text)))));
        }

        // A tween whose object carries a rigid body steps in the fixed update, by the fixed step
        // (0.02 s in the fixture's settings).
        IEnumerator FixedSteps()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Fixed", TweenKeys.Easing, "linear");
            tween.m_PhysicsDriven = true;
            yield return RunPass(tween, 3.0f);
            float[] values = UpdateValues();
            Check("APhysicsDrivenTweenStepsInTheFixedUpdate", () =>
            {
                string steps = "";
                for (int i = 0; i + 1 < values.Length; ++i)
                    if (Math.Abs(values[i] - i * 0.02f) > 1e-4f)
                        steps = "step " + i + " applied " + Text(values[i]);
                return All(Expect(values.Length == 51 || values.Length == 52, values.Length + " updates"), steps,
                           Expect(values.Length > 0 && values[values.Length - 1] == 1.0f, "the last update is not exactly 1"));
            });
        }

        IEnumerator RestartLoop()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Restart", TweenKeys.Easing, "linear", TweenKeys.Duration, 0.25f, TweenKeys.Delay, 0.1f,
                                                     TweenKeys.Loop, "restart", TweenKeys.OnStart, kStarted);
            yield return Until(() => m_Events.Contains("complete "), 2.0f);
            object afterEnd = tween.m_Arguments[kUpdateParams];
            int completed = m_Frames[m_Events.IndexOf("complete ")];
            yield return Until(() => m_Events.LastIndexOf("start ") > 0, 2.0f);
            int secondStart = m_Events.LastIndexOf("start ");
            yield return null;
            yield return null;
            string next = secondStart > 0 && secondStart + 1 < m_Events.Count ? m_Events[secondStart + 1] : "none";
            Check("RestartLoopsJumpBackAndStartAgainAfterTheDelay", () =>
                All(Expect(afterEnd is float && (float)afterEnd == 0.0f, "after the end the value is " + afterEnd),
                    Expect(m_Events.IndexOf("update 1") == m_Events.IndexOf("complete ") - 1, "the end value is not applied before the complete callback"),
                    Expect(secondStart > 0 && m_Frames[secondStart] - completed >= 6 && m_Frames[secondStart] - completed <= 7,
                           "the second start came " + (secondStart > 0 ? m_Frames[secondStart] - completed : -1) + " frames after the end"),
                    Expect(next == "update 0", "the second pass begins with " + next),
                    Expect(tween != null && tween.m_RestartPass, "the tween is gone or did not restart")));
            HashtableTweenEngine.RemoveTween(tween);
            Destroy(tween.gameObject);
        }

        IEnumerator BackAndForthLoop()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Back", TweenKeys.Easing, "linear", TweenKeys.Duration, 0.25f, TweenKeys.Loop, "backandforth");
            yield return Until(() => m_Events.FindAll(text => text == "complete ").Count == 2, 2.0f);
            List<string> events = new List<string>(m_Events);
            HashtableTweenEngine.RemoveTween(tween);
            Destroy(tween.gameObject);
            Check("BackAndForthLoopsRunDownAndApplyTheTurnTwice", () =>
            {
                int turn = events.IndexOf("complete ");
                List<float> second = new List<float>();
                for (int i = turn + 1; i < events.Count && events[i].StartsWith("update ", StringComparison.Ordinal); ++i)
                    second.Add(float.Parse(events[i].Substring(7), System.Globalization.CultureInfo.InvariantCulture));
                string falling = "";
                for (int i = 1; i < second.Count; ++i)
                    if (!(second[i] < second[i - 1]))
                        falling = "the second pass rises at " + i;
                return All(Expect(turn > 0 && events[turn - 1] == "update 1", "the first pass does not end on 1"),
                           Expect(second.Count > 2 && second[0] == 1.0f, "the second pass does not begin on 1"), falling,
                           Expect(second.Count > 2 && second[second.Count - 1] == 0.0f, "the second pass does not end on 0"),
                           Expect(events[events.Count - 1] == "complete ", "the second pass sent no complete callback"));
            });
        }

        // A colour tween of a bare object to the colour, with the start callback tagged.
        TweenArguments ColourTable(GameObject target, Color colour, string tag)
        {
            return Table(TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.Colour, colour, TweenKeys.Duration, 2.0f,
                         TweenKeys.OnStart, kStarted, TweenKeys.CallbackParams(TweenKeys.OnStart), tag, TweenKeys.Target, target);
        }

        IEnumerator Conflicts()
        {
            Clear();
            GameObject target = new GameObject("Conflicts");
            HashtableTweenEngine.LaunchTween(target, ColourTable(target, Color.red, "A"));
            HashtableTweenEngine first = target.GetComponent<HashtableTweenEngine>();
            yield return null;
            yield return null;
            HashtableTweenEngine.LaunchTween(target, ColourTable(target, Color.red, "A"));
            HashtableTweenEngine[] both = target.GetComponents<HashtableTweenEngine>();
            TweenArguments sameTable = both[both.Length - 1].m_Arguments;
            yield return null;
            bool sameLeftTheRegistry = !HashtableTweenEngine.TweenRegistry.Contains(sameTable);
            HashtableTweenEngine[] afterSame = target.GetComponents<HashtableTweenEngine>();
            HashtableTweenEngine.LaunchTween(target, ColourTable(target, Color.blue, "C"));
            HashtableTweenEngine changed = target.GetComponents<HashtableTweenEngine>()[1];
            yield return null;
            HashtableTweenEngine[] afterChanged = target.GetComponents<HashtableTweenEngine>();
            List<string> starts = m_Events.FindAll(text => text.StartsWith("start", StringComparison.Ordinal));
            Check("ARelaunchWithEqualArgumentsIsDroppedAfterItsStart", () =>
                All(Expect(starts.Count == 3 && starts[1] == "start A", "the start callbacks were " + string.Join(", ", starts.ToArray())),
                    Expect(afterSame.Length == 1 && afterSame[0] == first && first.m_Running, afterSame.Length + " tweens after the equal relaunch"),
                    Expect(sameLeftTheRegistry, "the equal relaunch's table is still registered")));
            Check("AChangedRelaunchReplacesTheRunningTween", () =>
                All(Expect(afterChanged.Length == 1 && afterChanged[0] == changed && changed.m_Running, "the changed relaunch did not replace the first"),
                    Expect(!HashtableTweenEngine.TweenRegistry.Contains(first.m_Arguments), "the first tween's table is still registered")));
            HashtableTweenEngine.RemoveTween(changed);
            Destroy(target);
        }

        // A copy made for a child sends no callbacks; a callback that is not a message name is an
        // error that removes the tween.
        IEnumerator CallbackRules()
        {
            Clear();
            HashtableTweenEngine child = LaunchValue("Child", TweenKeys.IsChild, true, TweenKeys.Duration, 0.1f, TweenKeys.OnStart, kStarted);
            yield return Until(() => child == null, 1.0f);
            List<string> childEvents = new List<string>(m_Events);
            Note("callback not text begins");
            HashtableTweenEngine wrong = LaunchValue("Wrong", TweenKeys.OnStart, 5.0f);
            TweenArguments wrongTable = wrong.m_Arguments;
            yield return null;
            Note("callback not text ends");
            yield return null;
            Check("ACopyForAChildSendsNoCallbacks", () => Expect(childEvents.Count == 0, "the child's copy sent " + string.Join(", ", childEvents.ToArray())));
            Check("ACallbackThatIsNotANameRemovesTheTween", () =>
                Expect(wrong == null && !HashtableTweenEngine.TweenRegistry.Contains(wrongTable), "the tween or its table is still there"));
        }

        IEnumerator PauseInDelay()
        {
            Clear();
            HashtableTweenEngine tween = LaunchValue("Paused", TweenKeys.Delay, 1.0f, TweenKeys.Duration, 0.5f, TweenKeys.OnStart, kStarted);
            float launched = Time.time;
            yield return Until(() => Time.time - launched >= 0.4f, 1.0f);
            // The pause: the delay shortened by the time waited, its coroutine stopped, the
            // component disabled.
            tween.m_Delay -= Time.time - tween.m_DelayBeganAt;
            tween.StopCoroutine("DelayCoroutine");
            tween.m_Paused = true;
            tween.enabled = false;
            float left = tween.m_Delay;
            float paused = Time.time;
            yield return Until(() => Time.time - paused >= 0.5f, 1.0f);
            int resumed = Time.frameCount;
            tween.enabled = true;
            yield return Until(() => m_Events.Contains("complete "), 3.0f);
            List<string> starts = m_Events.FindAll(text => text.StartsWith("start", StringComparison.Ordinal));
            int started = m_Events.IndexOf("start ") >= 0 ? m_Frames[m_Events.IndexOf("start ")] : -1;
            Check("APauseInADelayWaitsOutTheRestAfterResume", () =>
                All(Expect(Math.Abs(left - 0.6f) <= 1.0f / 60.0f + 1e-4f, "the delay left is " + Text(left)),
                    Expect(starts.Count == 1, starts.Count + " start callbacks"),
                    Expect(Math.Abs((started - resumed) / 60.0f - left) <= 2.0f / 60.0f,
                           "the pass began " + (started - resumed) + " frames after the resume, with " + Text(left) + " s left")));
            if (tween != null)
                Destroy(tween.gameObject);
        }

        IEnumerator ColourTargets()
        {
            Color[] own = {new Color(0.1f, 0.2f, 0.3f, 1.0f), new Color(0.4f, 0.5f, 0.6f, 1.0f), new Color(0.7f, 0.8f, 0.9f, 1.0f)};
            Material[] materials = triple.materials;
            for (int i = 0; i < materials.Length && i < own.Length; ++i)
                materials[i].SetColor("_Color", own[i]);
            GameObject spare = Instantiate(triple.gameObject);
            HashtableTweenEngine.LaunchTween(triple.gameObject, Table(TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.Colour, Color.red,
                                                                      TweenKeys.Alpha, 0.25f, TweenKeys.Duration, 0.2f));
            HashtableTweenEngine onRenderer = triple.GetComponent<HashtableTweenEngine>();
            GameObject lamp = new GameObject("Lamp");
            Light light = lamp.AddComponent<Light>();
            light.color = new Color(0.0f, 1.0f, 0.0f, 1.0f);
            HashtableTweenEngine.LaunchTween(lamp, Table(TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.R, 1.0f,
                                                         TweenKeys.G, 0.0f, TweenKeys.Duration, 0.2f));
            HashtableTweenEngine onLight = lamp.GetComponent<HashtableTweenEngine>();
            GameObject bare = new GameObject("Bare");
            HashtableTweenEngine.LaunchTween(bare, Table(TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.Colour, Color.blue,
                                                         TweenKeys.Duration, 0.2f));
            HashtableTweenEngine onBare = bare.GetComponent<HashtableTweenEngine>();
            yield return null;
            Color[,] rows = onRenderer.m_ColorSlots, lightRows = onLight.m_ColorSlots, bareRows = onBare.m_ColorSlots;
            // More rows than the renderer has materials: the rows it has are written, nothing throws.
            HashtableTweenEngine.LaunchTween(spare, Table(TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.Colour, Color.white,
                                                          TweenKeys.Duration, 0.2f));
            HashtableTweenEngine extra = spare.GetComponent<HashtableTweenEngine>();
            extra.m_ColorSlots = new Color[5, 3];
            for (int i = 0; i < 5; ++i)
                extra.m_ColorSlots[i, 1] = Color.white;
            yield return Until(() => onRenderer == null && onLight == null && onBare == null && extra == null, 2.0f);
            Check("ThreeMaterialsGiveThreeRowsFromTheirOwnColours", () =>
            {
                string starts = "";
                for (int i = 0; i < rows.GetLength(0) && i < own.Length; ++i)
                    if (rows[i, 0] != own[i])
                        starts = "row " + i + " starts at " + rows[i, 0];
                return All(Expect(rows.GetLength(0) == 3, rows.GetLength(0) + " rows"), starts);
            });
            Check("RedWithAlphaAQuarterEndsThere", () =>
            {
                string ends = "";
                Material[] now = triple.materials;
                for (int i = 0; i < now.Length; ++i)
                    if (now[i].GetColor("_Color") != new Color(1.0f, 0.0f, 0.0f, 0.25f))
                        ends = "material " + i + " ends at " + now[i].GetColor("_Color");
                return All(Expect(now.Length == 3, now.Length + " materials"), ends);
            });
            Check("ALightWithoutARendererGetsOneRow", () =>
                All(Expect(lightRows.GetLength(0) == 1 && lightRows[0, 0] == new Color(0.0f, 1.0f, 0.0f, 1.0f), "the light's rows start at " + lightRows[0, 0]),
                    Expect(light.color == new Color(1.0f, 0.0f, 0.0f, 1.0f), "the light ends at " + light.color)));
            Check("NeitherRendererNorLightGivesOneClearRow", () =>
                Expect(bareRows.GetLength(0) == 1 && bareRows[0, 0] == new Color(0, 0, 0, 0) && bareRows[0, 1] == Color.blue, "the bare object's row is " + bareRows[0, 0]));
            Check("RowsBeyondTheMaterialsAreLeftOut", () =>
            {
                Material[] now = spare.GetComponent<Renderer>().materials;
                return Expect(now.Length == 3 && Array.TrueForAll(now, material => material.GetColor("_Color") == Color.white),
                              "the spare renderer's materials did not all end white");
            });
            Destroy(lamp);
            Destroy(bare);
            Destroy(spare);
        }

        IEnumerator ValueDurations()
        {
            Clear();
            Note("speeds begin");
            HashtableTweenEngine fast = LaunchValue("Speed", TweenKeys.To, 10.0f, TweenKeys.Speed, 5.0f, TweenKeys.Duration, 7.0f);
            HashtableTweenEngine still = LaunchValue("Still", TweenKeys.Speed, 0.0f, TweenKeys.Duration, 7.0f);
            GameObject planar = new GameObject("Planar");
            HashtableTweenEngine.LaunchTween(planar, Table(TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Vector2, TweenKeys.From, new Vector2(0, 0),
                                                           TweenKeys.To, new Vector2(3, 4), TweenKeys.Speed, 10.0f));
            HashtableTweenEngine flat = planar.GetComponent<HashtableTweenEngine>();
            // The generators run as the first pass begins.
            yield return null;
            Note("speeds end");
            float fastDuration = fast.m_Duration, stillDuration = still.m_Duration, flatDuration = flat.m_Duration;
            foreach (HashtableTweenEngine tween in new[] {fast, still, flat})
            {
                HashtableTweenEngine.RemoveTween(tween);
                Destroy(tween.gameObject);
            }
            Check("AFloatFromZeroToTenAtSpeedFiveLastsTwoSeconds", () => Expect(fastDuration == 2.0f && flatDuration == 0.5f,
                                                                                   "durations " + Text(fastDuration) + " and " + Text(flatDuration)));
            Check("ASpeedOfZeroIsIgnoredAndTheDurationKept", () => Expect(stillDuration == 7.0f, "the duration is " + Text(stillDuration)));
            yield return null;
            Clear();
            LaunchValue("Instant", TweenKeys.To, 10.0f, TweenKeys.Duration, 0.0f);
            yield return Until(() => m_Events.Contains("complete "), 1.0f);
            Check("ADurationOfZeroLandsOnTheEndValuesAtOnce", () =>
                Expect(string.Join(", ", m_Events.ToArray()) == "update 10, complete ", "the events were " + string.Join(", ", m_Events.ToArray())));
        }

        IEnumerator AudioTargets()
        {
            GameObject speaker = new GameObject("Speaker");
            AudioSource source = speaker.AddComponent<AudioSource>();
            source.volume = 1.0f;
            source.pitch = 1.0f;
            Note("audio source " + Identity(source));
            HashtableTweenEngine.LaunchTween(speaker, Table(TweenKeys.Kind, TweenKind.Audio, TweenKeys.Method, TweenMethod.To, TweenKeys.Volume, 0.5f,
                                                            TweenKeys.Pitch, 2.0f, TweenKeys.Duration, 0.1f, TweenKeys.Easing, "linear"));
            HashtableTweenEngine audio = speaker.GetComponent<HashtableTweenEngine>();
            yield return Until(() => audio == null, 1.0f);
            Note("audio tween done");
            Check("AnAudioTweenEndsOnItsVolumeAndPitch", () => Expect(source.volume == 0.5f && source.pitch == 2.0f,
                                                                        "volume " + Text(source.volume) + ", pitch " + Text(source.pitch)));
            GameObject mute = new GameObject("Mute");
            Note("missing source begins");
            HashtableTweenEngine.LaunchTween(mute, Table(TweenKeys.Kind, TweenKind.Audio, TweenKeys.Method, TweenMethod.To, TweenKeys.Volume, 0.5f));
            HashtableTweenEngine refused = mute.GetComponent<HashtableTweenEngine>();
            yield return null;
            Note("missing source ends");
            bool refusedRan = refused != null && refused.m_Running;
            yield return null;
            Check("AnAudioTweenWithoutASourceIsRemoved", () => Expect(!refusedRan && mute.GetComponent<HashtableTweenEngine>() == null, "the tween ran or stayed"));
            GameObject player = new GameObject("Player");
            HashtableTweenEngine.LaunchTween(player, Table(TweenKeys.Kind, TweenKind.ClipPlay, TweenKeys.AudioClip, twoSeconds, TweenKeys.Pitch, 2.0f,
                                                           TweenKeys.Volume, 0.0f));
            HashtableTweenEngine clip = player.GetComponent<HashtableTweenEngine>();
            yield return null;
            AudioSource added = player.GetComponent<AudioSource>();
            Note("added source " + (added != null ? Identity(added).ToString() : "none"));
            float clipDuration = clip.m_Duration;
            Check("AClipOfTwoSecondsAtPitchTwoLastsOneSecond", () =>
                All(Expect(twoSeconds != null && twoSeconds.length == 2.0f, "the clip is not two seconds long"),
                    Expect(clipDuration == 1.0f, "the duration is " + Text(clipDuration)),
                    Expect(added != null && added == clip.m_AudioTarget && added.clip == twoSeconds, "no source was added with the clip")));
            HashtableTweenEngine.RemoveTween(clip);
            Destroy(speaker);
            Destroy(mute);
            Destroy(player);
        }
    }
}
