using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The behaviour on each item of an open drop-down list: hovering selects it, cancelling
    // closes the list.
    public class DropdownListItem : MonoBehaviour, IPointerEnterHandler, ICancelHandler
    {
        [SerializeField]
        Text m_Text;
        [SerializeField]
        ImageGraphic m_Image;
        [SerializeField]
        RectTransform m_RectTransform;
        [SerializeField]
        Toggle m_Toggle;

        public Text text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public ImageGraphic image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public RectTransform rectTransform
        {
            get { return m_RectTransform; }
            set { m_RectTransform = value; }
        }

        public Toggle toggle
        {
            get { return m_Toggle; }
            set { m_Toggle = value; }
        }

        public virtual void OnPointerEnter(PointerEventData eventData)
        {
            EventSystem.current.SetSelectedGameObject(gameObject);
        }

        public virtual void OnCancel(BaseEventData eventData)
        {
            Dropdown dropdown = GetComponentInParent<Dropdown>();
            if (dropdown)
                dropdown.HideList();
        }
    }
}
