using System;
using System.Collections.ObjectModel;
using System.Text;

namespace VuzadMail
{
    // One mail address with an optional display name, parsed from "Name <user@host>", "\"Name\" <user@host>",
    // "<user@host>" or "user@host". Immutable.
    public sealed class MailboxAddress
    {
        const string kFormatError = "The text is not a mail address of the form user@host, optionally with a display name.";

        readonly string m_Address;
        readonly string m_DisplayName;
        readonly string m_User;
        readonly string m_Host;
        string m_Text;

        public MailboxAddress(string address)
            : this(address, null)
        {
        }

        // The display-name encoding is accepted for callers that have one; headers always use UTF-8.
        public MailboxAddress(string address, string displayName, Encoding displayNameEncoding)
            : this(address, displayName)
        {
        }

        public MailboxAddress(string address, string displayName)
        {
            if (address == null)
                throw new ArgumentNullException("address");
            if (address.Length == 0)
                throw new ArgumentException("The mail address is empty.", "address");
            if (displayName != null)
                displayName = displayName.Trim();
            Parse(address.Trim(), ref displayName, out m_Address, out m_User, out m_Host);
            m_DisplayName = displayName ?? "";
        }

        public string Address
        {
            get { return m_Address; }
        }

        public string DisplayName
        {
            get { return m_DisplayName; }
        }

        public string User
        {
            get { return m_User; }
        }

        public string Host
        {
            get { return m_Host; }
        }

        static void Parse(string text, ref string displayName, out string address, out string user, out string host)
        {
            string rest = text;
            if (text.IndexOf('"') >= 0)
            {
                int last = text.LastIndexOf('"');
                if (text[0] != '"' || text.Length <= 1 || last == 0)
                    throw new FormatException(kFormatError);
                if (displayName == null)
                    displayName = text.Substring(1, last - 1).Trim();
                rest = text.Substring(last + 1).Trim();
            }
            int open = rest.IndexOf('<');
            if (open < 0)
            {
                address = rest;
            }
            else
            {
                if (displayName == null)
                    displayName = rest.Substring(0, open).Trim();
                int close = open + 1 < rest.Length ? rest.IndexOf('>', open + 1) : -1;
                if (close < 0)
                    throw new FormatException(kFormatError);
                address = rest.Substring(open + 1, close - open - 1).Trim();
            }
            int at = address.IndexOf('@');
            if (at <= 0 || address.IndexOf('@', at + 1) >= 0)
                throw new FormatException(kFormatError);
            user = address.Substring(0, at).Trim();
            host = address.Substring(at + 1).Trim();
            if (user.Length == 0 || host.Length == 0 || address.IndexOfAny(new[] {'\r', '\n'}) >= 0)
                throw new FormatException(kFormatError);
        }

        public override string ToString()
        {
            if (m_Text == null)
                m_Text = m_DisplayName.Length == 0 ? m_Address : string.Format("\"{0}\" <{1}>", m_DisplayName, m_Address);
            return m_Text;
        }

        public override bool Equals(object other)
        {
            var address = other as MailboxAddress;
            return address != null && string.Equals(ToString(), address.ToString(), StringComparison.OrdinalIgnoreCase);
        }

        // Hashed under the same case-insensitive comparison as Equals, so equal addresses hash alike.
        public override int GetHashCode()
        {
            return StringComparer.OrdinalIgnoreCase.GetHashCode(ToString());
        }
    }

    // An ordered list of addresses; a text added to it is split at every comma.
    public sealed class MailboxAddressList : MailList<MailboxAddress>
    {
        public const string Separator = ",";

        public void Add(string addresses)
        {
            if (addresses == null)
                throw new ArgumentNullException("addresses");
            foreach (string piece in addresses.Split(','))
                Add(new MailboxAddress(piece));
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            for (int i = 0; i < Count; ++i)
            {
                if (i > 0)
                    text.Append(Separator);
                text.Append(this[i]);
            }
            return text.ToString();
        }
    }

    // The model's ordered lists: insert, append, remove, replace and clear; null entries are refused.
    public class MailList<T> : Collection<T>
        where T : class
    {
        protected override void InsertItem(int index, T item)
        {
            if (item == null)
                throw new ArgumentNullException("item");
            base.InsertItem(index, item);
        }

        protected override void SetItem(int index, T item)
        {
            if (item == null)
                throw new ArgumentNullException("item");
            base.SetItem(index, item);
        }
    }
}
