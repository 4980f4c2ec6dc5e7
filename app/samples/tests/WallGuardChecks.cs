using System.Collections;
using System.Reflection;
using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // Recorded answers for the wall clip guard while the scene's physics cannot answer: a wall
    // whose face lies a given distance behind the pivot at the origin (none when the distance is
    // 0), found by the sphere sweep, nothing overlapping the start.
    class RecordedWall : GuardQueries
    {
        internal float m_Behind;

        internal override Collider[] OverlapSphere(Vector3 position, float radius)
        {
            return new Collider[0];
        }

        internal override RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layers)
        {
            if (m_Behind <= 0.0f)
                return new RaycastHit[0];
            object hit = new RaycastHit();
            typeof(RaycastHit).GetField("m_Point", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(hit, new Vector3(0.0f, 0.0f, -m_Behind));
            typeof(RaycastHit).GetField("m_Distance", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(hit, m_Behind + ray.origin.z - radius);
            return new[] {(RaycastHit)hit};
        }

        internal override bool Blocks(Collider collider, string ignoredTag)
        {
            return true;
        }
    }

    public static class WallGuardChecks
    {
        // A camera resting 3 behind its pivot: a wall 1 behind for a second, one 0.2 behind for a
        // second, then none for three.
        public static IEnumerator Run()
        {
            GameObject rig = new GameObject("Guarded");
            GameObject pivot = new GameObject("Guard Pivot");
            pivot.transform.SetParent(rig.transform, false);
            GameObject lens = new GameObject("Guard Camera");
            lens.AddComponent<Camera>();
            lens.transform.SetParent(pivot.transform, false);
            lens.transform.localPosition = new Vector3(0.0f, 0.0f, -3.0f);
            WallClipGuard guard = rig.AddComponent<WallClipGuard>();
            RecordedWall wall = new RecordedWall();
            guard.m_Queries = wall;
            yield return null;
            float closest = float.PositiveInfinity;
            float[] settled = new float[3];
            bool[] pulledIn = new bool[3];
            float[] behind = {1.0f, 0.2f, 0.0f};
            float[] seconds = {1.0f, 1.0f, 3.0f};
            for (int phase = 0; phase < 3; ++phase)
            {
                wall.m_Behind = behind[phase];
                float end = Time.time + seconds[phase];
                while (Time.time < end)
                {
                    yield return null;
                    closest = Mathf.Min(closest, -lens.transform.localPosition.z);
                }
                settled[phase] = lens.transform.localPosition.z;
                pulledIn[phase] = guard.isPulledIn;
            }
            Check("TheWallGuardPullsTheCameraInFrontOfAWallAndBack",
                  () => All(Expect(Mathf.Abs(settled[0] + 1.0f) < 0.01f && pulledIn[0], "with the wall 1 behind the camera is at " + Text(settled[0])),
                            Expect(settled[1] == -0.5f && pulledIn[1], "with the wall 0.2 behind the camera is at " + Text(settled[1])),
                            Expect(Mathf.Abs(settled[2] + 3.0f) < 0.01f && !pulledIn[2], "without the wall the camera is at " + Text(settled[2])),
                            Expect(closest >= 0.5f, "the camera came as close as " + Text(closest))));
            Object.Destroy(rig);
        }
    }
}
