using VuzadEngine;

namespace VuzadSamples
{
    // Moves towards the target and turns after its heading; a target spinning faster than
    // spinLimit degrees a second is not turned after (linearly less from 0.75 x the limit).
    public class AutoFollowCamera : PivotRigBase
    {
        public float followRate = 3.0f;
        public float turnRate = 1.0f;
        public float rollRate = 0.2f;
        public bool steerByVelocity = false;
        public bool keepTilt = true;
        public float spinLimit = 90.0f;
        public float minSteerSpeed = 4.0f;
        public float turnEaseTime = 0.2f;
        internal float m_PreviousHeading;
        internal float m_TurnFactor;
        internal float m_TurnFactorRate;
        internal Vector3 m_SmoothedUp = Vector3.up;

        protected override void TrackTarget(float deltaTime)
        {
            if (deltaTime <= 0.0f || target == null)
                return;
            Vector3 forward = target.forward;
            Vector3 up = target.up;
            if (steerByVelocity && Application.isPlaying)
            {
                if (m_TargetBody.velocity.magnitude > minSteerSpeed)
                    forward = m_TargetBody.velocity.normalized;
                up = Vector3.up;
                m_TurnFactor = Mathf.SmoothDamp(m_TurnFactor, 1.0f, ref m_TurnFactorRate, turnEaseTime);
            }
            else
            {
                float heading = Mathf.Atan2(forward.x, forward.z) * kDegrees;
                if (spinLimit > 0.0f)
                {
                    float spinSpeed = Mathf.Abs(Mathf.DeltaAngle(m_PreviousHeading, heading)) / deltaTime;
                    float desired = Mathf.InverseLerp(spinLimit, spinLimit * 0.75f, spinSpeed);
                    float reactTime = m_TurnFactor > desired ? 0.1f : 1.0f;
                    if (Application.isPlaying)
                        m_TurnFactor = Mathf.SmoothDamp(m_TurnFactor, desired, ref m_TurnFactorRate, reactTime);
                    else
                        m_TurnFactor = desired;
                }
                else
                {
                    m_TurnFactor = 1.0f;
                }
                m_PreviousHeading = heading;
            }
            transform.position = Vector3.Lerp(transform.position, target.position, deltaTime * followRate);
            if (!keepTilt)
            {
                forward.y = 0.0f;
                if (forward.sqrMagnitude < float.Epsilon)
                    forward = transform.forward;
            }
            Quaternion look = Quaternion.LookRotation(forward, m_SmoothedUp);
            m_SmoothedUp = rollRate > 0.0f ? Vector3.Slerp(m_SmoothedUp, up, rollRate * deltaTime) : Vector3.up;
            transform.rotation = Quaternion.Lerp(transform.rotation, look, turnRate * m_TurnFactor * deltaTime);
        }
    }
}
