using System;
using VuzadEngine;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace VuzadMail
{
    // One entry of a popup menu: its label and what choosing it does.
    public class PopupMenuItem
    {
        public string label;
        public Action action;

        public PopupMenuItem(string label, Action action)
        {
            this.label = label;
            this.action = action;
        }
    }

    // A button that opens a small menu of labelled actions over its canvas, and closes it when
    // clicked again.
    public class PopupMenuButton : MonoBehaviour
    {
        public GameObject popupPrefab;
        public PopupMenuItem[] items;
        GameObject m_Popup;

        void Start()
        {
            GetComponent<Button>().onClick.AddListener(TogglePopup);
        }

        // The first active popup menu button of the loaded scenes, or null.
        public static PopupMenuButton FindInScene()
        {
            return (PopupMenuButton)Object.FindObjectOfType(typeof(PopupMenuButton));
        }

        public void TogglePopup()
        {
            if (m_Popup != null)
            {
                Destroy(m_Popup);
                m_Popup = null;
                return;
            }
            Canvas canvas = GetComponentInParent<Canvas>();
            m_Popup = Instantiate(popupPrefab, canvas != null ? canvas.transform : null, false);
            PopupMenuList list = m_Popup.GetComponent<PopupMenuList>();
            if (items == null || list == null)
                return;
            foreach (PopupMenuItem item in items)
                list.AddItem(item.label, item.action);
        }
    }

    // The opened menu: one item made from the template per action.
    public class PopupMenuList : MonoBehaviour
    {
        public GameObject itemTemplate;

        public void AddItem(string label, Action action)
        {
            GameObject item = Instantiate(itemTemplate, transform, false);
            Text text = item.GetComponentInChildren<Text>();
            if (text != null)
                text.text = label;
            Button button = item.GetComponentInChildren<Button>();
            if (button != null && action != null)
                button.onClick.AddListener(() => action());
        }
    }
}
