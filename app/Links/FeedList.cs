using System.Collections.Generic;

namespace PictureBook
{
    // One picture button of the remote list: the picture to show and the link it opens.
    public struct FeedEntry
    {
        public string picture;
        public string link;
    }

    // What a remote list holds for this platform: its entries, the notes on lines it skipped, and
    // why the whole list was refused (null when it was not).
    public class FeedListContents
    {
        public readonly List<FeedEntry> entries = new List<FeedEntry>();
        public readonly List<string> skipped = new List<string>();
        public string refusal;
    }

    // The reader of the two remote text files: lines split at the line separator, fields at the
    // field separator; lines of other keys and platforms are passed over, lines too short for
    // their fields are skipped, and so are entries whose addresses the app does not download or
    // open.
    public static class FeedList
    {
        public const string LineSeparator = "\n";
        public const string FieldSeparator = "|";
        public const string EntryKey = "PictureBookLink";
        public const int MaxEntries = 50;

        const int kListAddressField = 1;
        const int kPictureField = 1;
        const int kLinkField = 2;
        const int kPlatformField = 3;

        // The list address of the address file's first line with the entry key and an address;
        // null when it has none.
        public static string FindListAddress(string text)
        {
            foreach (string line in Lines(text))
            {
                string[] fields = line.Split(FieldSeparator[0]);
                if (fields[0] == EntryKey && fields.Length > kListAddressField)
                    return fields[kListAddressField];
            }
            return null;
        }

        // The entries for the platform, in list order; a list with more than MaxEntries of them is
        // refused whole.
        public static FeedListContents ReadEntries(string text, string platformTag, bool allowPlainHttp)
        {
            FeedListContents contents = new FeedListContents();
            int number = 0;
            foreach (string line in Lines(text))
            {
                number += 1;
                string[] fields = line.Split(FieldSeparator[0]);
                if (fields[0] != EntryKey)
                    continue;
                if (fields.Length <= kPlatformField)
                {
                    contents.skipped.Add("line " + number + " has " + fields.Length + " fields of 4");
                    continue;
                }
                if (fields[kPlatformField] != platformTag)
                    continue;
                if (!LinkAddress.IsRemoteAllowed(fields[kPictureField], allowPlainHttp) || !LinkAddress.IsRemoteAllowed(fields[kLinkField], allowPlainHttp))
                {
                    contents.skipped.Add("line " + number + " names an address the app does not use");
                    continue;
                }
                if (contents.entries.Count == MaxEntries)
                {
                    contents.entries.Clear();
                    contents.refusal = "it lists more than " + MaxEntries + " entries";
                    return contents;
                }
                contents.entries.Add(new FeedEntry { picture = fields[kPictureField], link = fields[kLinkField] });
            }
            return contents;
        }

        static string[] Lines(string text)
        {
            return string.IsNullOrEmpty(text) ? new string[0] : text.Split(LineSeparator[0]);
        }
    }
}
