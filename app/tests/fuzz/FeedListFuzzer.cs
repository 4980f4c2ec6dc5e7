using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using PictureBook;

// A fuzz program for the reader of the remote feed's two text files and the address checks it
// applies: texts mutated from the seed files (byte flips, inserted separators, keys, schemes and
// platform tags, repeated and cut lines) for a number of seconds, each read as an address file and
// as a list with and without plain http. Any exception, or an entry or address the checks should
// have refused, stops the run with the input. Usage: FeedListFuzz.exe SECONDS SEED_FOLDER [RANDOM_SEED]
static class FeedListFuzzer
{
    static readonly string[] s_Pieces = {
        FeedList.EntryKey, FeedList.FieldSeparator, FeedList.LineSeparator, RemoteContentFeed.PlatformTag, "android", "https://", "http://",
        "HTTPS://", "file:///", "mailto:", "javascript:", "127.0.0.1", "[::1]", ":443", "/", "?", "#", "%", "%0A", " ", "\t", "\r", "\u00e9",
        "\ud83d\ude00", "\u0000", RemoteContentFeed.NoneMarker, "//", "@", "..",
    };

    static int Main(string[] arguments)
    {
        if (arguments.Length < 2)
        {
            Console.Error.WriteLine("usage: FeedListFuzz.exe SECONDS SEED_FOLDER [RANDOM_SEED]");
            return 2;
        }
        double seconds = double.Parse(arguments[0], System.Globalization.CultureInfo.InvariantCulture);
        int seed = arguments.Length > 2 ? int.Parse(arguments[2]) : Environment.TickCount;
        List<string> corpus = new List<string>();
        foreach (string file in Directory.GetFiles(arguments[1]))
            corpus.Add(File.ReadAllText(file));
        if (corpus.Count == 0)
            corpus.Add("");
        Random random = new Random(seed);
        var clock = System.Diagnostics.Stopwatch.StartNew();
        long runs = 0;
        while (clock.Elapsed.TotalSeconds < seconds)
        {
            string input = Mutate(corpus[random.Next(corpus.Count)], random);
            string failure = Check(input);
            if (failure != null)
            {
                Console.Error.WriteLine("FeedListFuzz: {0} (random seed {1}, run {2}) on the input {3}", failure, seed, runs, Quoted(input));
                return 1;
            }
            runs += 1;
            // Inputs that carry entries feed later mutations.
            if (corpus.Count < 4096 && input.Length < 8192 && input.Contains(FeedList.EntryKey + FeedList.FieldSeparator) && random.Next(64) == 0)
                corpus.Add(input);
        }
        Console.WriteLine("FeedListFuzz: {0} runs in {1:0.0} s, random seed {2}, {3} inputs kept", runs, clock.Elapsed.TotalSeconds, seed, corpus.Count);
        return 0;
    }

    static string Mutate(string text, Random random)
    {
        StringBuilder mutated = new StringBuilder(text);
        int steps = 1 + random.Next(8);
        for (int step = 0; step < steps; ++step)
        {
            int at = mutated.Length == 0 ? 0 : random.Next(mutated.Length + 1);
            switch (random.Next(6))
            {
                case 0:
                    mutated.Insert(at, s_Pieces[random.Next(s_Pieces.Length)]);
                    break;
                case 1:
                    if (at < mutated.Length)
                        mutated[at] = (char)random.Next(0x80);
                    break;
                case 2:
                    if (at < mutated.Length)
                        mutated.Remove(at, Math.Min(mutated.Length - at, 1 + random.Next(16)));
                    break;
                case 3:
                {
                    int start = mutated.Length == 0 ? 0 : random.Next(mutated.Length);
                    int length = Math.Min(mutated.Length - start, random.Next(64));
                    mutated.Insert(at, mutated.ToString(start, length));
                    break;
                }
                case 4:
                    mutated.Insert(at, FeedList.EntryKey + "|https://127.0.0.1/p" + random.Next(100) + "|https://127.0.0.1/l|" + RemoteContentFeed.PlatformTag + "\n");
                    break;
                default:
                    mutated.Insert(at, (char)random.Next(0x10000));
                    break;
            }
        }
        return mutated.ToString();
    }

    // Null when every reading of the input holds; else what did not.
    static string Check(string input)
    {
        try
        {
            string listAddress = FeedList.FindListAddress(input);
            if (listAddress != null && (listAddress.Contains(FeedList.LineSeparator) || listAddress.Contains(FeedList.FieldSeparator) ||
                                        !input.Contains(FeedList.EntryKey + FeedList.FieldSeparator + listAddress)))
                return "the address file's list address " + Quoted(listAddress) + " is not one field of a key line";
            foreach (bool allowPlainHttp in new[] {false, true})
            {
                FeedListContents contents = FeedList.ReadEntries(input, RemoteContentFeed.PlatformTag, allowPlainHttp);
                if (contents.refusal != null && contents.entries.Count != 0)
                    return "a refused list keeps entries";
                if (contents.entries.Count > FeedList.MaxEntries)
                    return contents.entries.Count + " entries";
                foreach (FeedEntry entry in contents.entries)
                {
                    foreach (string address in new[] {entry.picture, entry.link})
                    {
                        string refused = CheckRemote(address, allowPlainHttp);
                        if (refused != null)
                            return refused;
                    }
                }
            }
            foreach (string line in input.Split('\n'))
                foreach (string field in line.Split('|'))
                    if (CheckOpenable(field) != null)
                        return CheckOpenable(field);
        }
        catch (Exception exception)
        {
            return exception.GetType().Name + ": " + exception.Message;
        }
        return null;
    }

    static string CheckRemote(string address, bool allowPlainHttp)
    {
        Uri parsed;
        if (!LinkAddress.IsRemoteAllowed(address, allowPlainHttp))
            return "an entry's address " + Quoted(address) + " is one the checks refuse";
        if (!Uri.TryCreate(address, UriKind.Absolute, out parsed) || parsed.Host.Length == 0 ||
            (parsed.Scheme != "https" && !(allowPlainHttp && parsed.Scheme == "http")))
            return "the address " + Quoted(address) + " was let through";
        foreach (char c in address)
            if (c <= ' ')
                return "the address " + Quoted(address) + " holds a blank or a control character";
        return null;
    }

    static string CheckOpenable(string address)
    {
        if (!LinkAddress.IsOpenable(address))
            return null;
        Uri parsed;
        if (!Uri.TryCreate(address, UriKind.Absolute, out parsed) || (parsed.Scheme != "https" && parsed.Scheme != "http" && parsed.Scheme != "mailto"))
            return "the address " + Quoted(address) + " would be opened";
        return null;
    }

    static string Quoted(string text)
    {
        StringBuilder quoted = new StringBuilder("\"");
        foreach (char c in text)
            quoted.Append(c < ' ' || c > '~' ? string.Format("\\u{0:x4}", (int)c) : c.ToString());
        return quoted.Append('"').ToString();
    }
}
