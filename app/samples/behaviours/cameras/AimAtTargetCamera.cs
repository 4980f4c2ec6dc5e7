using VuzadEngine;

namespace VuzadSamples
{
    // Turns the rig from its rest rotation towards the target, within aimRange (x the pitch
    // range, y the yaw range, degrees), smoothed over aimEaseTime seconds.
    public class AimAtTargetCamera : FollowRigBase
    {
        public Vector2 aimRange;
        public float aimEaseTime = 1.0f;
        internal Vector3 m_AimAngles;
        internal Quaternion m_RestRotation;
        internal Vector3 m_AimAngleRate;

        protected override void Start()
        {
            base.Start();
            m_RestRotation = transform.localRotation;
        }

        protected override void TrackTarget(float deltaTime)
        {
            transform.localRotation = m_RestRotation;
            Vector3 local = transform.InverseTransformPoint(target.position);
            float yaw = Mathf.Clamp(Mathf.Atan2(local.x, local.z) * kDegrees, -aimRange.y * 0.5f, aimRange.y * 0.5f);
            transform.localRotation = m_RestRotation * Quaternion.Euler(0.0f, yaw, 0.0f);
            local = transform.InverseTransformPoint(target.position);
            float pitch = Mathf.Clamp(Mathf.Atan2(local.y, local.z) * kDegrees, -aimRange.x * 0.5f, aimRange.x * 0.5f);
            Vector3 wanted = new Vector3(m_AimAngles.x + Mathf.DeltaAngle(m_AimAngles.x, pitch), m_AimAngles.y + Mathf.DeltaAngle(m_AimAngles.y, yaw), 0.0f);
            m_AimAngles = Vector3.SmoothDamp(m_AimAngles, wanted, ref m_AimAngleRate, aimEaseTime);
            transform.localRotation = m_RestRotation * Quaternion.Euler(-m_AimAngles.x, m_AimAngles.y, 0.0f);
        }
    }

    // Aims like its base, then sways and jitters the rig with two noise curves; the jitter grows
    // with the aiming's smoothing rate, so it is largest while the camera swings after the target.
    public class HandheldShakeCamera : AimAtTargetCamera
    {
        public float noiseRate = 0.5f;
        public float swayAmount = 0.5f;
        public float jitterAmount = 0.5f;
        public float jitterOffset = 0.0f;

        protected override void TrackTarget(float deltaTime)
        {
            base.TrackTarget(deltaTime);
            float time = Time.time;
            float a = Mathf.PerlinNoise(0.0f, time * noiseRate);
            float b = Mathf.PerlinNoise(0.0f, time * noiseRate + 100.0f);
            float x = (a - 0.5f) * swayAmount - (a - 0.5f + jitterOffset) * jitterAmount * m_AimAngleRate.x;
            float y = (b - 0.5f) * swayAmount + (b - 0.5f + jitterOffset) * jitterAmount * m_AimAngleRate.y;
            transform.Rotate(new Vector3(x, y, 0.0f));
        }
    }
}
