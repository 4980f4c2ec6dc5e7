using System;
using System.Collections.Generic;
using VuzadEngine.Events;

namespace VuzadEngine.UI
{
    // One choice of a drop-down: a text, an image, either or both.
    [Serializable]
    public class DropdownOption
    {
        [SerializeField]
        string m_Text;
        [SerializeField]
        Sprite m_Image;

        public string text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public Sprite image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public DropdownOption()
        {
        }

        public DropdownOption(string text)
        {
            this.text = text;
        }

        public DropdownOption(Sprite image)
        {
            this.image = image;
        }

        public DropdownOption(string text, Sprite image)
        {
            this.text = text;
            this.image = image;
        }
    }

    [Serializable]
    public class DropdownOptionList
    {
        [SerializeField]
        List<DropdownOption> m_Options;

        public List<DropdownOption> options
        {
            get { return m_Options; }
            set { m_Options = value; }
        }

        public DropdownOptionList()
        {
            options = new List<DropdownOption>();
        }

        public DropdownOptionList(List<DropdownOption> options)
        {
            this.options = options;
        }
    }

    [Serializable]
    public class DropdownValueChangedEvent : VuzadEvent<int>
    {
    }
}
