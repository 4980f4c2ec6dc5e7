using System;
using System.Collections.Generic;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Makes its toggles mutually exclusive: switching one on switches the others off, and unless
    // switching off is allowed one of them always stays on.
    [AddComponentMenu("UI/Toggle Group")]
    public class ToggleGroup : UIBehaviour
    {
        [SerializeField]
        bool m_AllowSwitchOff = false;

        protected List<Toggle> m_Toggles = new List<Toggle>();

        protected ToggleGroup()
        {
        }

        public bool allowSwitchOff
        {
            get { return m_AllowSwitchOff; }
            set { m_AllowSwitchOff = value; }
        }

        protected override void Start()
        {
            EnsureValidState();
            base.Start();
        }

        void ValidateToggleIsInGroup(Toggle toggle)
        {
            if (toggle == null || !m_Toggles.Contains(toggle))
                throw new ArgumentException(string.Format("Toggle {0} is not part of ToggleGroup {1}", new object[] { toggle, this }));
        }

        public void NotifyToggleOn(Toggle toggle, bool sendCallback = true)
        {
            ValidateToggleIsInGroup(toggle);
            for (var i = 0; i < m_Toggles.Count; i++)
            {
                if (m_Toggles[i] == toggle)
                    continue;
                if (sendCallback)
                    m_Toggles[i].isOn = false;
                else
                    m_Toggles[i].SetIsOnWithoutNotify(false);
            }
        }

        public void UnregisterToggle(Toggle toggle)
        {
            if (m_Toggles.Contains(toggle))
                m_Toggles.Remove(toggle);
        }

        public void RegisterToggle(Toggle toggle)
        {
            if (!m_Toggles.Contains(toggle))
                m_Toggles.Add(toggle);
        }

        // Switches the first member on when none is and none may be off.
        public void EnsureValidState()
        {
            if (!allowSwitchOff && !AnyTogglesOn() && m_Toggles.Count != 0)
            {
                m_Toggles[0].isOn = true;
                NotifyToggleOn(m_Toggles[0]);
            }
        }

        public bool AnyTogglesOn()
        {
            return m_Toggles.Find(x => x.isOn) != null;
        }

        public IEnumerable<Toggle> ActiveToggles()
        {
            for (int i = 0; i < m_Toggles.Count; i++)
                if (m_Toggles[i].isOn)
                    yield return m_Toggles[i];
        }

        public void SetAllTogglesOff(bool sendCallback = true)
        {
            bool oldAllowSwitchOff = m_AllowSwitchOff;
            m_AllowSwitchOff = true;
            for (var i = 0; i < m_Toggles.Count; i++)
            {
                if (sendCallback)
                    m_Toggles[i].isOn = false;
                else
                    m_Toggles[i].SetIsOnWithoutNotify(false);
            }
            m_AllowSwitchOff = oldAllowSwitchOff;
        }
    }
}
