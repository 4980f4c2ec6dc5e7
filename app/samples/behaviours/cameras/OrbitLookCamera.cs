using VuzadEngine;

namespace VuzadSamples
{
    // Turns the rig about the vertical and the pivot about the sideways axis after the two look
    // axes of the virtual input layer, and follows the target's position.
    public class OrbitLookCamera : PivotRigBase
    {
        public float followRate = 1.0f;
        public float turnRate = 1.5f;
        public float rotationEase = 0.0f;
        public float pitchLimitHigh = 75.0f;
        public float pitchLimitLow = 45.0f;
        public bool captureCursor = false;
        public bool pitchSpringsBack = false;
        internal float m_Yaw;
        internal float m_Pitch;
        internal Vector3 m_PivotAngles;
        internal Quaternion m_PivotGoal;
        internal Quaternion m_RigGoal;

        protected override void Awake()
        {
            ApplyCursor();
            m_PivotAngles = pivot.rotation.eulerAngles;
            m_PivotGoal = pivot.localRotation;
            m_RigGoal = transform.localRotation;
        }

        void ApplyCursor()
        {
            Cursor.lockState = captureCursor ? CursorLockMode.Locked : CursorLockMode.None;
            Cursor.visible = !captureCursor;
        }

        protected void Update()
        {
            Rotate();
            if (captureCursor && Input.GetMouseButtonUp(0))
                ApplyCursor();
        }

        void OnDisable()
        {
            Cursor.lockState = CursorLockMode.None;
            Cursor.visible = true;
        }

        protected override void TrackTarget(float deltaTime)
        {
            if (target == null)
                return;
            transform.position = Vector3.Lerp(transform.position, target.position, deltaTime * followRate);
        }

        void Rotate()
        {
            if (Time.timeScale < float.Epsilon)
                return;
            float x = VirtualInputLayer.ReadAxis(VirtualInputLayer.kLookHorizontal);
            float y = VirtualInputLayer.ReadAxis(VirtualInputLayer.kLookVertical);
            m_Yaw += x * turnRate;
            m_RigGoal = Quaternion.Euler(0.0f, m_Yaw, 0.0f);
            if (pitchSpringsBack)
                m_Pitch = y > 0.0f ? Mathf.Lerp(0.0f, -pitchLimitLow, y) : Mathf.Lerp(0.0f, pitchLimitHigh, -y);
            else
                m_Pitch = Mathf.Clamp(m_Pitch - y * turnRate, -pitchLimitLow, pitchLimitHigh);
            m_PivotGoal = Quaternion.Euler(m_Pitch, m_PivotAngles.y, m_PivotAngles.z);
            if (rotationEase > 0.0f)
            {
                pivot.localRotation = Quaternion.Slerp(pivot.localRotation, m_PivotGoal, rotationEase * Time.deltaTime);
                transform.localRotation = Quaternion.Slerp(transform.localRotation, m_RigGoal, rotationEase * Time.deltaTime);
            }
            else
            {
                pivot.localRotation = m_PivotGoal;
                transform.localRotation = m_RigGoal;
            }
        }
    }
}
