using System;
using System.Collections;
using VuzadEngine;
using VuzadHelpers;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // The transform kinds, control, entry points, starters, follow functions and path utilities
    // in the player on the virtual clock (1/60 s). The target checks launch a tween, run its
    // generator at once and call its apply step at chosen fractions; the control checks run over
    // frames. The gizmo and error lines they provoke lie between notes that the test reads.
    public class TweenTransformProbe : MonoBehaviour
    {
        // A sprite with a material of its own, white at first.
        public SpriteRenderer paint;

        void Awake()
        {
            Application.targetFrameRate = 60;
        }

        static GameObject Made(string name, Vector3 position)
        {
            GameObject made = new GameObject(name);
            made.transform.position = position;
            return made;
        }

        // A tween launched on the object and its targets generated, as at the start of its pass.
        static HashtableTweenEngine Generated(GameObject target, params object[] pairs)
        {
            HashtableTweenEngine.LaunchTween(target, TweenArguments.CleanArguments(TweenArguments.BuildArguments(pairs)));
            HashtableTweenEngine[] tweens = target.GetComponents<HashtableTweenEngine>();
            HashtableTweenEngine tween = tweens[tweens.Length - 1];
            tween.TargetDispatcher();
            return tween;
        }

        static void At(HashtableTweenEngine tween, float fraction)
        {
            tween.m_Fraction = fraction;
            tween.m_ApplyStep();
        }

        static void Done(params GameObject[] objects)
        {
            HashtableTweenEngine.StopTweens();
            foreach (GameObject made in objects)
                Destroy(made);
        }

        static bool Near(Vector3 a, Vector3 b, float tolerance)
        {
            return Mathf.Abs(a.x - b.x) <= tolerance && Mathf.Abs(a.y - b.y) <= tolerance && Mathf.Abs(a.z - b.z) <= tolerance;
        }

        static string V(Vector3 v)
        {
            return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
        }

        IEnumerator Start()
        {
            yield return null;
            Check("RotateToTurnsTheShortWayAndExactlyHalfATurnPlus", RotateToShortWay);
            Check("RotateByAQuarterAddsNinetyDegrees", RotateByQuarter);
            Check("ScaleByMultipliesAndScaleAddAdds", ScaleByAndAdd);
            Check("MoveByAtSpeedTwoOverFourLastsTwoSeconds", MoveBySpeed);
            Check("AShakeGivenOnlyYHasThatAmount", ShakeOnlyY);
            Check("APathJoinsFromAwayUnlessTheFlagIsFalse", PathJoining);
            Check("MoveByInSelfSpaceMovesAlongItsOwnY", MoveBySelf);
            Check("AnOvershootingCurveStaysOnThePathEnd", PathOvershoot);
            Check("OrientToPathLooksAtTheFractionAhead", OrientAhead);
            Check("ScaleToEndsExactlyOnTheEndScale", ScaleToEnd);
            Check("PunchCurveGivesItsValues", PunchCurveValues);
            Check("APunchOfYReturnsToItsStart", PunchReturns);
            Check("AShakeStaysWithinItsShrinkingRangeAndEndsOnItsStart", ShakeRange);
            Check("LookWithAnAxisTurnsOnlyThatAxis", LookAxis);
            yield return PauseInDelay();
            Check("KindTextsPauseOnlyTheirKindOrMethod", KindTexts);
            yield return StopEverything();
            Check("StopTweensNamedStopsBothNamedTweens", StopNamed);
            Check("PausingARootPausesItsGrandchildren", PauseHierarchy);
            Check("ColourFromShowsTheColourAtOnceAndLaunchesTheFormer", ColourFromCheck);
            Check("ColourTweensReachEveryDescendantUnlessExcluded", ColourChildren);
            Check("PunchesRunWithThePunchEasing", PunchEasing);
            Check("ValueToTakesWholeNumbersAsFloats", ValueWholeNumbers);
            Check("StartNullMoveIsAZeroMoveOfNoDuration", NullMove);
            Check("TheStartersHandTheirNumbersOnAsGiven", StarterArguments);
            Note("odd hash begins");
            Check("AnOddHashStartsNothing", OddHash);
            Note("odd hash ends");
            Check("FollowFunctionsTakeOneSmoothingStep", FollowSteps);
            Check("PlaceOnPathPutsTheEndsOnTheEndPoints", PlaceEnds);
            Note("lines of three begin");
            HashtableTweenEngine.TraceLine(new[] {Vector3.zero, Vector3.right, Vector3.up});
            Note("lines of three end");
            Note("lines of one begin");
            HashtableTweenEngine.TraceLine(new[] {Vector3.one});
            Note("lines of one end");
            Note("lines of none begin");
            HashtableTweenEngine.TraceLine(new Vector3[0]);
            Note("lines of none end");
            Note("line handles begin");
            HashtableTweenEngine.TraceLineHandle(new[] {Vector3.zero, Vector3.right, Vector3.up, Vector3.one});
            Note("line handles end");
            Check("TheScreenColourTextureIsTheColourEverywhere", ScreenTexture);
            Note("transform checks done");
            Application.Quit();
        }

        string RotateToShortWay()
        {
            GameObject turning = Made("Turning", Vector3.zero);
            turning.transform.eulerAngles = new Vector3(0, 10, 0);
            HashtableTweenEngine wrapped = Generated(turning, TweenKeys.Kind, TweenKind.Rotate, TweenKeys.Method, TweenMethod.To, TweenKeys.Rotation, new Vector3(0, 350, 0),
                                                     TweenKeys.Easing, EasingKind.Linear);
            Vector3 start = wrapped.m_Vec3Slots[0], end = wrapped.m_Vec3Slots[1];
            At(wrapped, 0.5f);
            float halfway = turning.transform.eulerAngles.y;
            GameObject half = Made("Half", Vector3.zero);
            HashtableTweenEngine straight = Generated(half, TweenKeys.Kind, TweenKind.Rotate, TweenKeys.Method, TweenMethod.To, TweenKeys.Rotation, new Vector3(0, 180, 0));
            string failure = All(Expect(Mathf.Abs(start.y - 10) < 1e-3f && Mathf.Abs(end.y + 10) < 1e-3f, "from " + V(start) + " to " + V(end)),
                                 Expect(Mathf.Abs(halfway) < 1e-3f || Mathf.Abs(halfway - 360) < 1e-3f, "halfway at " + Text(halfway)),
                                 Expect(straight.m_Vec3Slots[1].y == 180.0f, "half a turn ends at " + V(straight.m_Vec3Slots[1])));
            Done(turning, half);
            return failure;
        }

        string RotateByQuarter()
        {
            GameObject turning = Made("Quarter", Vector3.zero);
            turning.transform.eulerAngles = new Vector3(10, 0, 0);
            HashtableTweenEngine tween = Generated(turning, TweenKeys.Kind, TweenKind.Rotate, TweenKeys.Method, TweenMethod.By, TweenKeys.X, 0.25f);
            string failure = Expect(Mathf.Abs(tween.m_Vec3Slots[1].x - tween.m_Vec3Slots[0].x - 90) < 1e-3f, "from " + V(tween.m_Vec3Slots[0]) + " to " + V(tween.m_Vec3Slots[1]));
            Done(turning);
            return failure;
        }

        string ScaleByAndAdd()
        {
            GameObject scaled = Made("Scaled", Vector3.zero);
            scaled.transform.localScale = new Vector3(1, 3, 1);
            HashtableTweenEngine by = Generated(scaled, TweenKeys.Kind, TweenKind.Scale, TweenKeys.Method, TweenMethod.By, TweenKeys.Amount, new Vector3(2, 2, 2));
            HashtableTweenEngine add = Generated(scaled, TweenKeys.Kind, TweenKind.Scale, TweenKeys.Method, TweenMethod.Add, TweenKeys.Amount, new Vector3(2, 2, 2));
            HashtableTweenEngine axis = Generated(scaled, TweenKeys.Kind, TweenKind.Scale, TweenKeys.Method, TweenMethod.By, TweenKeys.Y, 2.0f);
            string failure = All(Expect(by.m_Vec3Slots[1] == new Vector3(2, 6, 2), "by ends " + V(by.m_Vec3Slots[1])),
                                 Expect(add.m_Vec3Slots[1] == new Vector3(3, 5, 3), "add ends " + V(add.m_Vec3Slots[1])),
                                 Expect(axis.m_Vec3Slots[1] == new Vector3(1, 6, 1), "by y ends " + V(axis.m_Vec3Slots[1])));
            Done(scaled);
            return failure;
        }

        string MoveBySpeed()
        {
            GameObject moving = Made("Speed", new Vector3(1, 1, 1));
            HashtableTweenEngine tween = Generated(moving, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.By, TweenKeys.Amount, new Vector3(0, 4, 0),
                                                   TweenKeys.Speed, 2.0f);
            string failure = All(Expect(Mathf.Abs(tween.m_Duration - 2) < 1e-5f, "duration " + Text(tween.m_Duration)),
                                 Expect(tween.m_Vec3Slots[1] == new Vector3(1, 5, 1), "end " + V(tween.m_Vec3Slots[1])));
            Done(moving);
            return failure;
        }

        string ShakeOnlyY()
        {
            GameObject shaken = Made("ShakeY", new Vector3(4, 0, 0));
            HashtableTweenEngine tween = Generated(shaken, TweenKeys.Kind, TweenKind.Shake, TweenKeys.Method, TweenMethod.Position, TweenKeys.Y, 1.0f, TweenKeys.Speed, 10.0f);
            string failure = All(Expect(tween.m_Vec3Slots[1] == new Vector3(0, 1, 0), "amount " + V(tween.m_Vec3Slots[1])),
                                 Expect(tween.m_Duration == 1.0f, "the speed changed the duration to " + Text(tween.m_Duration)),
                                 Expect(tween.m_Vec3Slots[0] == new Vector3(4, 0, 0), "start " + V(tween.m_Vec3Slots[0])));
            Done(shaken);
            return failure;
        }

        string PathJoining()
        {
            Vector3[] path = {Vector3.zero, Vector3.right, new Vector3(2, 0, 0)};
            GameObject away = Made("Away", new Vector3(5, 0, 0));
            HashtableTweenEngine joined = Generated(away, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.To, TweenKeys.Path, path);
            GameObject told = Made("Told", new Vector3(5, 0, 0));
            HashtableTweenEngine kept = Generated(told, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.To, TweenKeys.Path, path, TweenKeys.MoveToPath, false);
            GameObject on = Made("On", Vector3.zero);
            HashtableTweenEngine onPath = Generated(on, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.To, TweenKeys.Path, path);
            At(kept, 0.0f);
            string failure = All(Expect(joined.m_Vec3Slots.Length == 6 && joined.m_Vec3Slots[1] == new Vector3(5, 0, 0) && joined.m_Vec3Slots[2] == Vector3.zero,
                                        "away: " + joined.m_Vec3Slots.Length + " slots from " + V(joined.m_Vec3Slots[1])),
                                 Expect(kept.m_Vec3Slots.Length == 5 && kept.m_Vec3Slots[1] == Vector3.zero, "told not to join: " + kept.m_Vec3Slots.Length + " slots"),
                                 Expect(Near(told.transform.position, Vector3.zero, 1e-5f), "told not to join starts at " + V(told.transform.position)),
                                 Expect(onPath.m_Vec3Slots.Length == 5 && onPath.m_Vec3Slots[1] == Vector3.zero, "on the path: " + onPath.m_Vec3Slots.Length + " slots"));
            Done(away, told, on);
            return failure;
        }

        string MoveBySelf()
        {
            GameObject moving = Made("Self", new Vector3(1, 0, 0));
            moving.transform.eulerAngles = new Vector3(0, 0, 90);
            HashtableTweenEngine tween = Generated(moving, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.By, TweenKeys.Amount, new Vector3(0, 5, 0),
                                                   TweenKeys.Space, Space.Self);
            At(tween, 0.5f);
            // Motion from elsewhere meanwhile adds to the tween's.
            moving.transform.position += new Vector3(0, 0, 1);
            At(tween, 1.0f);
            string failure = Expect(Near(moving.transform.position, new Vector3(-4, 0, 1), 1e-4f), "ends at " + V(moving.transform.position));
            Done(moving);
            return failure;
        }

        string PathOvershoot()
        {
            Vector3[] path = {Vector3.zero, Vector3.right, new Vector3(2, 1, 0)};
            GameObject moving = Made("Overshoot", Vector3.zero);
            HashtableTweenEngine tween = Generated(moving, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.To, TweenKeys.Path, path);
            tween.m_EasingFunction = (start, end, fraction) => start + (end - start) * 1.1f * fraction;
            At(tween, 0.95f);
            Vector3 over = moving.transform.position;
            At(tween, 1.0f);
            string failure = All(Expect(Near(over, path[2], 1e-5f), "at 1.045 " + V(over)), Expect(Near(moving.transform.position, path[2], 1e-5f), "at 1.1 " + V(moving.transform.position)));
            Done(moving);
            return failure;
        }

        string OrientAhead()
        {
            Vector3[] path = {Vector3.zero, Vector3.right, new Vector3(2, 1, 0), new Vector3(3, 3, 0)};
            GameObject moving = Made("Orient", Vector3.zero);
            HashtableTweenEngine tween = Generated(moving, TweenKeys.Kind, TweenKind.Move, TweenKeys.Method, TweenMethod.To, TweenKeys.Path, path,
                                                   TweenKeys.OrientToPath, true, TweenKeys.Easing, EasingKind.Linear);
            At(tween, 0.3f);
            object look = tween.m_Arguments[TweenKeys.LookTarget];
            Vector3 expected = tween.m_PathSpline.Evaluate(0.35f);
            At(tween, 0.98f);
            object end = tween.m_Arguments[TweenKeys.LookTarget];
            string failure = All(Expect(look is Vector3 && Near((Vector3)look, expected, 1e-5f), "looks at " + look + " not " + V(expected)),
                                 Expect(end is Vector3 && Near((Vector3)end, path[3], 1e-5f), "near the end looks at " + end));
            Done(moving);
            return failure;
        }

        string ScaleToEnd()
        {
            GameObject scaled = Made("ScaleTo", Vector3.zero);
            Vector3 target = new Vector3(0.3f, 1.7f, 2.9f);
            HashtableTweenEngine tween = Generated(scaled, TweenKeys.Kind, TweenKind.Scale, TweenKeys.Method, TweenMethod.To, TweenKeys.Scale, target);
            // A curve that falls short of its end: the end of the pass still lands on it.
            tween.m_EasingFunction = (start, end, fraction) => start + (end - start) * 0.9f * fraction;
            At(tween, 0.7f);
            At(tween, 1.0f);
            string failure = Expect(scaled.transform.localScale == target, "ends at " + V(scaled.transform.localScale));
            Done(scaled);
            return failure;
        }

        string PunchCurveValues()
        {
            string failure = All(Expect(HashtableTweenEngine.PunchCurve(1, 0) == 0 && HashtableTweenEngine.PunchCurve(1, 1) == 0, "not zero at the ends"),
                                 Expect(Mathf.Abs(HashtableTweenEngine.PunchCurve(1, 0.075f) - 0.5946f) < 1e-4f, "at 0.075: " + Text(HashtableTweenEngine.PunchCurve(1, 0.075f))));
            foreach (float t in new[] {0.01f, 0.2f, 0.5f, 0.77f, 0.99f})
                failure = All(failure, Expect(HashtableTweenEngine.PunchCurve(-2, t) == -2 * HashtableTweenEngine.PunchCurve(1, t), "amplitude -2 at " + Text(t)));
            return failure;
        }

        string PunchReturns()
        {
            Vector3 start = new Vector3(1, 2, 3);
            GameObject punched = Made("Punched", start);
            HashtableTweenEngine.PunchPosition(punched, new Vector3(0, 2, 0), 1.0f);
            HashtableTweenEngine tween = punched.GetComponent<HashtableTweenEngine>();
            tween.TargetDispatcher();
            bool moved = false;
            bool xzKept = true;
            for (int i = 1; i < 60; ++i)
            {
                At(tween, i / 60.0f);
                moved |= Mathf.Abs(punched.transform.position.y - start.y) > 0.1f;
                xzKept &= punched.transform.position.x == start.x && punched.transform.position.z == start.z;
            }
            At(tween, 1.0f);
            string failure = All(Expect(moved, "the punch never moved the object"), Expect(xzKept, "x or z moved"),
                                 Expect(Near(punched.transform.position, start, 1e-5f), "ends at " + V(punched.transform.position)));
            Done(punched);
            return failure;
        }

        string ShakeRange()
        {
            Vector3 start = new Vector3(-1, 2, 0.5f);
            GameObject shaken = Made("Shaken", start);
            HashtableTweenEngine tween = Generated(shaken, TweenKeys.Kind, TweenKind.Shake, TweenKeys.Method, TweenMethod.Position, TweenKeys.Amount, Vector3.one);
            bool within = true, moved = false;
            for (int i = 0; i < 50; ++i)
            {
                At(tween, 0.75f);
                Vector3 offset = shaken.transform.position - start;
                within &= Mathf.Abs(offset.x) <= 0.25f + 1e-6f && Mathf.Abs(offset.y) <= 0.25f + 1e-6f && Mathf.Abs(offset.z) <= 0.25f + 1e-6f;
                moved |= offset.magnitude > 0.01f;
            }
            At(tween, 1.0f);
            string failure = All(Expect(within, "an offset went beyond 0.25"), Expect(moved, "the shake never moved"),
                                 Expect(shaken.transform.position == start, "ends at " + V(shaken.transform.position)));
            Done(shaken);
            return failure;
        }

        string LookAxis()
        {
            GameObject looking = Made("Looking", Vector3.zero);
            HashtableTweenEngine tween = Generated(looking, TweenKeys.Kind, TweenKind.Look, TweenKeys.Method, TweenMethod.To, TweenKeys.LookTarget, new Vector3(3, 4, 3),
                                                   TweenKeys.Axis, TweenKeys.Y);
            Vector3 start = tween.m_Vec3Slots[0], end = tween.m_Vec3Slots[1];
            string failure = All(Expect(start == looking.transform.eulerAngles, "the object shows the turn already"),
                                 Expect(end.x == start.x && end.z == start.z && Mathf.Abs(end.y - 45) < 1e-3f, "turns to " + V(end)));
            Done(looking);
            return failure;
        }

        static HashtableTweenEngine DelayedMove(GameObject target, float delay, string name)
        {
            HashtableTweenEngine.MoveTo(target, TweenArguments.BuildArguments(TweenKeys.Position, new Vector3(0, 1, 0), TweenKeys.Delay, delay, TweenKeys.Name, name));
            HashtableTweenEngine[] tweens = target.GetComponents<HashtableTweenEngine>();
            return tweens[tweens.Length - 1];
        }

        IEnumerator PauseInDelay()
        {
            GameObject waiting = Made("Waiting", Vector3.zero);
            HashtableTweenEngine tween = DelayedMove(waiting, 1.0f, "waiting");
            yield return null;
            float began = Time.time;
            while (Time.time - began < 0.4f - 1e-4f)
                yield return null;
            float spent = Time.time - tween.m_DelayBeganAt;
            HashtableTweenEngine.PauseTweens(waiting);
            float left = tween.m_Delay;
            Check("PausingInADelayKeepsWhatIsLeft", () => All(Expect(Mathf.Abs(spent - 0.4f) < 0.02f, "paused after " + Text(spent)),
                                                              Expect(Mathf.Abs(left - (1.0f - spent)) < 1e-4f && Mathf.Abs(left - 0.6f) < 0.02f, "left " + Text(left)),
                                                              Expect(tween.m_Paused && !tween.enabled, "not paused")));
            Done(waiting);
            yield return null;
        }

        string KindTexts()
        {
            GameObject both = Made("Both", Vector3.zero);
            HashtableTweenEngine move = DelayedMove(both, 5.0f, "move");
            HashtableTweenEngine.ScaleTo(both, TweenArguments.BuildArguments(TweenKeys.Scale, Vector3.one * 2, TweenKeys.Delay, 5.0f));
            HashtableTweenEngine scale = both.GetComponents<HashtableTweenEngine>()[1];
            string failure = "";
            foreach (string query in new[] {TweenKind.Move, TweenKind.Move + TweenMethod.To, (TweenKind.Move + TweenMethod.To).ToUpperInvariant()})
            {
                HashtableTweenEngine.PauseTweens(both, query);
                failure = All(failure, Expect(move.m_Paused && !scale.m_Paused, "\"" + query + "\" paused move " + move.m_Paused + ", scale " + scale.m_Paused),
                              Expect(HashtableTweenEngine.CountTweens(both, query) == 1, "\"" + query + "\" counts " + HashtableTweenEngine.CountTweens(both, query)));
                HashtableTweenEngine.ResumeTweens(both);
                move.m_Paused = false;
            }
            // Under a locale whose upper-case I folds to a dotless i, an upper-case query still matches.
            HashtableTweenEngine.ShakePosition(both, TweenArguments.BuildArguments(TweenKeys.Amount, Vector3.one, TweenKeys.Delay, 5.0f));
            System.Globalization.CultureInfo before = System.Threading.Thread.CurrentThread.CurrentCulture;
            System.Threading.Thread.CurrentThread.CurrentCulture = new System.Globalization.CultureInfo("tr-TR");
            int upper = HashtableTweenEngine.CountTweens(both, (TweenKind.Shake + TweenMethod.Position).ToUpperInvariant());
            System.Threading.Thread.CurrentThread.CurrentCulture = before;
            failure = All(failure, Expect(upper == 1, "the upper-case shake query under a Turkish locale counts " + upper));
            HashtableTweenEngine.PauseTweens(both, TweenKind.Move + TweenMethod.By);
            HashtableTweenEngine.PauseTweens(both, TweenKind.Move + TweenMethod.To + "x");
            failure = All(failure, Expect(!move.m_Paused && !scale.m_Paused, "another method or a longer text paused a tween"),
                          Expect(HashtableTweenEngine.CountTweens(TweenKind.Scale) == 1 && HashtableTweenEngine.CountTweens(both) == 3, "the counts"));
            Done(both);
            return failure;
        }

        IEnumerator StopEverything()
        {
            GameObject first = Made("First", Vector3.zero), second = Made("Second", Vector3.zero);
            DelayedMove(first, 5.0f, "a");
            HashtableTweenEngine.ScaleTo(first, Vector3.one * 3, 5.0f);
            DelayedMove(second, 5.0f, "b");
            int before = HashtableTweenEngine.CountTweens();
            HashtableTweenEngine.StopTweens();
            yield return null;
            Check("StopTweensLeavesNoTweenAndCountsNone", () => All(Expect(before == 3, before + " tweens before"),
                                                                     Expect(HashtableTweenEngine.CountTweens() == 0, HashtableTweenEngine.CountTweens() + " counted after"),
                                                                     Expect(first.GetComponents<HashtableTweenEngine>().Length + second.GetComponents<HashtableTweenEngine>().Length == 0,
                                                                            "components remain")));
            Done(first, second);
        }

        string StopNamed()
        {
            GameObject first = Made("NamedA", Vector3.zero), second = Made("NamedB", Vector3.zero);
            HashtableTweenEngine a = DelayedMove(first, 5.0f, "shared"), b = DelayedMove(second, 5.0f, "shared");
            HashtableTweenEngine.ScaleTo(first, Vector3.one * 3, 5.0f);
            HashtableTweenEngine.RotateTo(second, TweenArguments.BuildArguments(TweenKeys.Rotation, Vector3.up, TweenKeys.Name, "Shared"));
            HashtableTweenEngine.StopTweensNamed("shared");
            string failure = Expect(HashtableTweenEngine.CountTweens() == 2 && !HashtableTweenEngine.TweenRegistry.Contains(a.m_Arguments) &&
                                        !HashtableTweenEngine.TweenRegistry.Contains(b.m_Arguments),
                                    HashtableTweenEngine.CountTweens() + " tweens left");
            Done(first, second);
            return failure;
        }

        string PauseHierarchy()
        {
            GameObject root = Made("Root", Vector3.zero), child = Made("Child", Vector3.zero), grandchild = Made("Grandchild", Vector3.zero);
            child.transform.SetParent(root.transform);
            grandchild.transform.SetParent(child.transform);
            HashtableTweenEngine deep = DelayedMove(grandchild, 5.0f, "deep");
            HashtableTweenEngine.PauseTweens(root);
            bool alone = deep.m_Paused;
            HashtableTweenEngine.PauseTweens(root, true);
            string failure = All(Expect(!alone, "pausing the root alone paused the grandchild"), Expect(deep.m_Paused, "the grandchild's tween runs on"));
            Done(root);
            return failure;
        }

        string ColourFromCheck()
        {
            Material material = paint.material;
            material.color = Color.red;
            HashtableTweenEngine.ColourFrom(paint.gameObject, TweenArguments.BuildArguments(TweenKeys.Colour, Color.blue, TweenKeys.Alpha, 0.5f));
            TweenArguments launched = HashtableTweenEngine.TweenRegistry[0];
            string failure = All(Expect(paint.material.color == new Color(0, 0, 1, 0.5f), "shows " + paint.material.color),
                                 Expect((Color)launched[TweenKeys.Colour] == Color.red && !launched.ContainsKey(TweenKeys.Alpha), "launched with " + launched[TweenKeys.Colour]),
                                 Expect((EasingKind)launched[TweenKeys.Easing] == EasingKind.Linear, "easing " + launched[TweenKeys.Easing]));
            HashtableTweenEngine.StopTweens();
            return failure;
        }

        string ColourChildren()
        {
            GameObject parent = Made("Parent", Vector3.zero);
            for (int i = 0; i < 2; ++i)
            {
                GameObject child = Made("Child" + i, Vector3.zero);
                child.transform.SetParent(parent.transform);
                Made("Grandchild" + i, Vector3.zero).transform.SetParent(child.transform);
            }
            HashtableTweenEngine.ColourTo(parent, new Color(0, 1, 0, 1), 1.0f);
            int all = HashtableTweenEngine.CountTweens(), copies = 0;
            foreach (TweenArguments table in HashtableTweenEngine.TweenRegistry)
                if (table.ContainsKey(TweenKeys.IsChild) && (bool)table[TweenKeys.IsChild])
                    ++copies;
            HashtableTweenEngine.StopTweens();
            HashtableTweenEngine.ColourTo(parent, TweenArguments.BuildArguments(TweenKeys.Colour, new Color(0, 1, 0, 1), TweenKeys.IncludeChildren, false));
            int alone = HashtableTweenEngine.CountTweens();
            Done(parent);
            return All(Expect(all == 5 && copies == 4, all + " tweens, " + copies + " copies"), Expect(alone == 1, alone + " tweens without children"));
        }

        string PunchEasing()
        {
            GameObject punched = Made("PunchEasing", Vector3.zero);
            HashtableTweenEngine.PunchScale(punched, TweenArguments.BuildArguments(TweenKeys.Amount, Vector3.one, TweenKeys.Easing, EasingKind.QuadIn));
            HashtableTweenEngine tween = punched.GetComponent<HashtableTweenEngine>();
            string failure = Expect((int)tween.m_EasingKind == 32, "easing " + tween.m_EasingKind);
            Done(punched);
            return failure;
        }

        string ValueWholeNumbers()
        {
            GameObject valued = Made("Valued", Vector3.zero);
            HashtableTweenEngine.ValueTo(valued, TweenArguments.BuildArguments(TweenKeys.From, 3, TweenKeys.To, 7, TweenKeys.OnUpdate, "Nothing"));
            TweenArguments table = HashtableTweenEngine.TweenRegistry[0];
            string failure = Expect(table[TweenKeys.From] is float && (float)table[TweenKeys.From] == 3 && table[TweenKeys.To] is float &&
                                        (string)table[TweenKeys.Method] == TweenMethod.Float && (EasingKind)table[TweenKeys.Easing] == EasingKind.Linear,
                                    "from " + table[TweenKeys.From].GetType().Name + ", method " + table[TweenKeys.Method]);
            Done(valued);
            return failure;
        }

        string NullMove()
        {
            GameObject idle = Made("Idle", Vector3.zero);
            HashtableTweenEngine.StartNullMove(idle);
            TweenArguments table = HashtableTweenEngine.TweenRegistry[0];
            string failure = Expect((string)table[TweenKeys.Kind] == TweenKind.Move && (string)table[TweenKeys.Method] == TweenMethod.By &&
                                        (Vector3)table[TweenKeys.Amount] == Vector3.zero && (float)table[TweenKeys.Duration] == 0.0f,
                                    "launched " + table[TweenKeys.Kind] + " " + table[TweenKeys.Method]);
            Done(idle);
            return failure;
        }

        string StarterArguments()
        {
            TweenArguments first = FirstTweenStarter.Arguments(), second = SecondTweenStarter.Arguments();
            string failure = All(Expect(first[TweenKeys.Y] is int && (int)first[TweenKeys.Y] == 2 && first[TweenKeys.Delay] is double && (double)first[TweenKeys.Delay] == 0.1,
                                        "first gives " + first[TweenKeys.Y].GetType().Name + ", " + first[TweenKeys.Delay].GetType().Name),
                                 Expect(second[TweenKeys.Y] is double && (double)second[TweenKeys.Y] == 0.25 && second[TweenKeys.Delay] is double &&
                                            (double)second[TweenKeys.Delay] == 0.4,
                                        "second gives " + second[TweenKeys.Y].GetType().Name),
                                 Expect((string)first[TweenKeys.Loop] == (string)second[TweenKeys.Loop] && (string)first[TweenKeys.Easing] != (string)second[TweenKeys.Easing],
                                        "the text values"));
            GameObject mover = Made("EntryA", Vector3.zero), turner = Made("EntryB", Vector3.zero);
            HashtableTweenEngine.TweenEntryA(mover, first);
            HashtableTweenEngine.TweenEntryB(turner, second);
            HashtableTweenEngine a = mover.GetComponent<HashtableTweenEngine>(), b = turner.GetComponent<HashtableTweenEngine>();
            a.TargetDispatcher();
            b.TargetDispatcher();
            failure = All(failure, Expect(a.m_KindName == TweenKind.Move && a.m_MethodName == TweenMethod.By && a.m_Vec3Slots[1] == new Vector3(0, 2, 0) &&
                                              Mathf.Abs(a.m_Delay - 0.1f) < 1e-6f && a.m_LoopKind == TweenLoopKind.BackAndForth,
                                          "entry A started " + a.m_KindName + " " + a.m_MethodName + " to " + V(a.m_Vec3Slots[1])),
                          Expect(b.m_KindName == TweenKind.Rotate && b.m_MethodName == TweenMethod.By && Mathf.Abs(b.m_Vec3Slots[1].y - 90) < 1e-3f &&
                                     Mathf.Abs(b.m_Delay - 0.4f) < 1e-6f,
                                 "entry B started " + b.m_KindName + " " + b.m_MethodName + " to " + V(b.m_Vec3Slots[1])));
            Done(mover, turner);
            return failure;
        }

        string OddHash()
        {
            int before = HashtableTweenEngine.CountTweens();
            TweenArguments table = HashtableTweenEngine.Hash(TweenKeys.Y, 1, TweenKeys.Delay);
            return Expect(table == null && HashtableTweenEngine.CountTweens() == before, "an odd hash gave a table");
        }

        string FollowSteps()
        {
            // The virtual clock's frame is 1/60 s: at speed 2 a tenth of the way is 1/3, at speed 6
            // (a frame of 0.1 s at speed 2) it is 1.
            float dt = Time.deltaTime;
            float followed = HashtableTweenEngine.FollowFloat(0, 10, 2), faster = HashtableTweenEngine.FollowFloat(0, 10, 6);
            GameObject follower = Made("Follower", Vector3.zero), timed = Made("Timed", Vector3.zero), looker = Made("Looker", Vector3.zero);
            HashtableTweenEngine.FollowPosition(follower, new Vector3(10, 0, 0), 1.0f);
            HashtableTweenEngine.FollowPosition(timed, TweenArguments.BuildArguments(TweenKeys.Position, new Vector3(10, 0, 0)));
            HashtableTweenEngine.FollowLook(looker, new Vector3(10, 0, 0), 1.0f);
            float v = 0.0f;
            float expected = Mathf.SmoothDamp(0, 10, ref v, 0.05f);
            v = 0.0f;
            float angle = Mathf.SmoothDampAngle(0, 90, ref v, 0.0075f);
            GameObject turned = Made("Turned", Vector3.zero);
            turned.transform.eulerAngles = new Vector3(0, 30, 0);
            HashtableTweenEngine.FollowRotation(turned, TweenArguments.BuildArguments(TweenKeys.Duration, 1.0f));
            v = 0.0f;
            float back = Mathf.SmoothDampAngle(30, 0, ref v, 0.05f);
            string failure = All(Expect(Mathf.Abs(dt - 1.0f / 60) < 1e-6f && Mathf.Abs(followed - 1.0f / 3) < 1e-5f && Mathf.Abs(faster - 1) < 1e-5f,
                                        "dt " + Text(dt) + " gave " + Text(followed) + " and " + Text(faster)),
                                 Expect(Mathf.Abs(follower.transform.position.x - expected) < 1e-4f && Mathf.Abs(timed.transform.position.x - expected) < 1e-4f,
                                        "positions " + Text(follower.transform.position.x) + ", " + Text(timed.transform.position.x) + " not " + Text(expected)),
                                 Expect(Mathf.Abs(Mathf.DeltaAngle(looker.transform.eulerAngles.y, angle)) < 1e-2f, "looks at " + Text(looker.transform.eulerAngles.y) + " not " + Text(angle)),
                                 Expect(Mathf.Abs(Mathf.DeltaAngle(turned.transform.eulerAngles.y, back)) < 1e-2f, "turned to " + Text(turned.transform.eulerAngles.y)));
            Done(follower, timed, looker, turned);
            return failure;
        }

        string PlaceEnds()
        {
            Vector3[] path = {new Vector3(1, 2, 3), new Vector3(4, 0, 0), new Vector3(-2, 5, 1)};
            GameObject placed = Made("Placed", Vector3.zero);
            HashtableTweenEngine.PlaceOnPath(placed, path, 0.0f);
            Vector3 first = placed.transform.position;
            HashtableTweenEngine.PlaceOnPath(placed, path, 1.0f);
            Vector3 last = placed.transform.position;
            Done(placed);
            return All(Expect(Near(first, path[0], 1e-5f), "at 0: " + V(first)), Expect(Near(last, path[2], 1e-4f), "at 1: " + V(last)));
        }

        string ScreenTexture()
        {
            Color colour = new Color(0.2f, 0.4f, 0.6f, 1.0f);
            Texture2D texture = HashtableTweenEngine.CreateScreenColourTexture(colour);
            Note("screen " + Screen.width + " " + Screen.height + " texture " + texture.width + " " + texture.height);
            Color[] pixels = texture.GetPixels();
            int wrong = 0;
            foreach (Color pixel in pixels)
                if (Mathf.Abs(pixel.r - colour.r) > 1.0f / 255 || Mathf.Abs(pixel.g - colour.g) > 1.0f / 255 || Mathf.Abs(pixel.b - colour.b) > 1.0f / 255 || pixel.a != 1.0f)
                    ++wrong;
            Destroy(texture);
            return All(Expect(texture.width == Screen.width && texture.height == Screen.height && pixels.Length == Screen.width * Screen.height,
                              "texture " + texture.width + " x " + texture.height),
                       Expect(wrong == 0, wrong + " pixels of another colour"));
        }
    }
}
