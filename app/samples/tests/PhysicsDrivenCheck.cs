using System.Reflection;
using VuzadEngine;
using VuzadSamples;

namespace VuzadSamplesTests
{
    // Called by the in-process engine tests: tweens and follows on objects with a rigid body,
    // whose move requests the test's recording rows keep.
    public static class PhysicsDrivenCheck
    {
        // One tween on an object with a rigid body (even with arguments of its own), one on an
        // object without.
        public static string Run()
        {
            GameObject body = new GameObject("Body");
            if (body.AddComponent<Rigidbody>() == null)
                return "no rigid body could be added";
            GameObject plain = new GameObject("Plain");
            foreach (GameObject target in new[] {body, plain})
                HashtableTweenEngine.LaunchTween(target, TweenArguments.CleanArguments(TweenArguments.BuildArguments(
                    TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Float, TweenKeys.From, 0.0f, TweenKeys.To, 1.0f,
                    TweenKeys.RealTime, true)));
            HashtableTweenEngine onBody = body.GetComponent<HashtableTweenEngine>();
            HashtableTweenEngine onPlain = plain.GetComponent<HashtableTweenEngine>();
            return SampleReport.All(SampleReport.Expect(onBody != null && onBody.m_PhysicsDriven, "the tween on the rigid body is not physics-driven"),
                                    SampleReport.Expect(onPlain != null && !onPlain.m_PhysicsDriven, "the tween without a rigid body is physics-driven"));
        }

        static void Hook(HashtableTweenEngine tween, string name)
        {
            typeof(HashtableTweenEngine).GetMethod(name, BindingFlags.Instance | BindingFlags.NonPublic).Invoke(tween, null);
        }

        static GameObject OnBody(string name, Vector3 position)
        {
            GameObject body = new GameObject(name);
            body.transform.position = position;
            body.AddComponent<Rigidbody>();
            return body;
        }

        // A linear move from (0, 0, 0) to (0, 6, 0) on a body: the fixed updates at fractions
        // 0.25 and 0.5 and the step at the end of the pass each request one body move (to y 1.5,
        // 3 and 6); the frame update requests none, and the transform stays where it was.
        public static string MoveToOnABody()
        {
            GameObject body = OnBody("MovingBody", Vector3.zero);
            HashtableTweenEngine.MoveTo(body, TweenArguments.BuildArguments(TweenKeys.Position, new Vector3(0, 6, 0), TweenKeys.Easing, EasingKind.Linear));
            HashtableTweenEngine tween = body.GetComponent<HashtableTweenEngine>();
            tween.TargetDispatcher();
            tween.m_Running = true;
            bool stayed = true;
            foreach (float fraction in new[] {0.25f, 0.5f})
            {
                tween.m_Fraction = fraction;
                Hook(tween, "FixedUpdate");
                Hook(tween, "Update");
                stayed &= body.transform.position == Vector3.zero;
            }
            // The end of the pass applies fraction 1 (its removal needs the frame loop, not here).
            tween.m_Fraction = 1.0f;
            tween.m_ApplyStep();
            stayed &= body.transform.position == Vector3.zero;
            return SampleReport.Expect(stayed, "the transform moved");
        }

        // A rotate-to on a body turns it through the body: one request, the transform unturned.
        public static string RotateToOnABody()
        {
            GameObject body = OnBody("TurningBody", Vector3.zero);
            HashtableTweenEngine.RotateTo(body, TweenArguments.BuildArguments(TweenKeys.Rotation, new Vector3(0, 90, 0)));
            HashtableTweenEngine tween = body.GetComponent<HashtableTweenEngine>();
            tween.TargetDispatcher();
            tween.m_Fraction = 1.0f;
            tween.m_ApplyStep();
            return SampleReport.Expect(body.transform.eulerAngles == Vector3.zero, "the transform turned");
        }

        // A position follow on a body from (0, 0, 0) towards (10, 0, 0): one body move request,
        // the transform where it was.
        public static string FollowPositionOnABody()
        {
            GameObject body = OnBody("FollowingBody", Vector3.zero);
            HashtableTweenEngine.FollowPosition(body, new Vector3(10, 0, 0), 1.0f);
            return SampleReport.Expect(body.transform.position == Vector3.zero, "the transform moved");
        }
    }
}
