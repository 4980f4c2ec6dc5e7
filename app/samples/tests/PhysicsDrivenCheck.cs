using VuzadEngine;
using VuzadSamples;

namespace VuzadSamplesTests
{
    // Called by the in-process engine test: one tween on an object with a rigid body (even with
    // arguments of its own), one on an object without.
    public static class PhysicsDrivenCheck
    {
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
    }
}
