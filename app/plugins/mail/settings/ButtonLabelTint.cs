using VuzadEngine;
using VuzadEngine.UI;

namespace VuzadMail
{
    // Greys the label of the button on its object while the button is not interactable, and gives
    // the label its own colour back when it is again.
    public class ButtonLabelTint : MonoBehaviour
    {
        static readonly Color s_DisabledColor = new Color(0.462f, 0.482f, 0.494f, 1f);

        Button m_Button;
        Text m_Label;
        Color m_EnabledColor;
        bool m_Interactable = true;

        void Start()
        {
            m_Button = GetComponent<Button>();
            m_Label = GetComponentInChildren<Text>();
            if (m_Label != null)
                m_EnabledColor = m_Label.color;
        }

        void Update()
        {
            if (m_Button == null || m_Label == null || m_Button.interactable == m_Interactable)
                return;
            m_Interactable = m_Button.interactable;
            m_Label.color = m_Interactable ? m_EnabledColor : s_DisabledColor;
        }
    }
}
