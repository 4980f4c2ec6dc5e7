using System;

namespace PictureBook
{
    // Which addresses the app lets out: what it downloads from its servers (https, plain http
    // only where a setting allows it) and what it hands to the system to open (web pages and mail
    // links, nothing that would start another kind of program).
    public static class LinkAddress
    {
        public const string SecureScheme = "https";
        public const string PlainScheme = "http";
        public const string MailScheme = "mailto";

        // An absolute https address with a host (or http when allowed), free of spaces and
        // control characters.
        public static bool IsRemoteAllowed(string address, bool allowPlainHttp)
        {
            Uri parsed;
            if (!TryParse(address, out parsed) || string.IsNullOrEmpty(parsed.Host))
                return false;
            return parsed.Scheme == SecureScheme || (allowPlainHttp && parsed.Scheme == PlainScheme);
        }

        // A web address (http or https, with a host) or a mail link.
        public static bool IsOpenable(string address)
        {
            Uri parsed;
            if (!TryParse(address, out parsed))
                return false;
            if (parsed.Scheme == MailScheme)
                return true;
            return (parsed.Scheme == SecureScheme || parsed.Scheme == PlainScheme) && !string.IsNullOrEmpty(parsed.Host);
        }

        static bool TryParse(string address, out Uri parsed)
        {
            parsed = null;
            if (string.IsNullOrEmpty(address))
                return false;
            foreach (char c in address)
                if (c <= ' ' || c == '\u007f')
                    return false;
            // The scheme is read from the text itself: a rooted path is no address, whatever
            // the platform's parser makes of it.
            int colon = address.IndexOf(':');
            if (colon <= 0)
                return false;
            return Uri.TryCreate(address, UriKind.Absolute, out parsed) &&
                   string.Equals(parsed.Scheme, address.Substring(0, colon), StringComparison.OrdinalIgnoreCase);
        }
    }
}
