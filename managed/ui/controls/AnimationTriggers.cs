using System;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // The animator triggers a selectable's animation transition sets, one per state.
    [Serializable]
    public class AnimationTriggers
    {
        const string kDefaultNormalAnimName = "Normal";
        const string kDefaultHighlightedAnimName = "Highlighted";
        const string kDefaultPressedAnimName = "Pressed";
        const string kDefaultSelectedAnimName = "Selected";
        const string kDefaultDisabledAnimName = "Disabled";

        [FormerlySerializedAs("normalTrigger")]
        [SerializeField]
        string m_NormalTrigger = kDefaultNormalAnimName;
        [FormerlySerializedAs("highlightedTrigger")]
        [SerializeField]
        string m_HighlightedTrigger = kDefaultHighlightedAnimName;
        [FormerlySerializedAs("pressedTrigger")]
        [SerializeField]
        string m_PressedTrigger = kDefaultPressedAnimName;
        [FormerlySerializedAs("m_HighlightedTrigger")]
        [SerializeField]
        string m_SelectedTrigger = kDefaultSelectedAnimName;
        [FormerlySerializedAs("disabledTrigger")]
        [SerializeField]
        string m_DisabledTrigger = kDefaultDisabledAnimName;

        public string normalTrigger { get { return m_NormalTrigger; } set { m_NormalTrigger = value; } }
        public string highlightedTrigger { get { return m_HighlightedTrigger; } set { m_HighlightedTrigger = value; } }
        public string pressedTrigger { get { return m_PressedTrigger; } set { m_PressedTrigger = value; } }
        public string selectedTrigger { get { return m_SelectedTrigger; } set { m_SelectedTrigger = value; } }
        public string disabledTrigger { get { return m_DisabledTrigger; } set { m_DisabledTrigger = value; } }
    }
}
