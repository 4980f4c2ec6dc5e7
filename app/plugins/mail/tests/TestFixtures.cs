using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading;
using VuzadTesting;

namespace VuzadMail.Tests
{
    // What the tests share: a work folder of their own, the certificates, the aiosmtpd servers and the
    // mail parser. Everything is made on first use and removed by StopAll.
    static class TestFixtures
    {
        const string kPython = "/usr/bin/python3";
        const int kProcessSeconds = 60;

        static string s_Root;
        static Process s_Servers;
        static Dictionary<string, int> s_Ports;

        public const string User = "mailtest";
        public const string Password = "s3cret pass";

        // The trust store Mono's TLS layer reads lies under the config home; the tests use their own.
        public static void Prepare()
        {
            s_Root = Path.Combine(Path.GetTempPath(), "vuzad-mail-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(s_Root);
            Environment.SetEnvironmentVariable("XDG_CONFIG_HOME", Path.Combine(s_Root, "config"));
        }

        public static string NewFolder(string name)
        {
            string folder = Path.Combine(s_Root, name + "-" + Guid.NewGuid().ToString("N").Substring(0, 8));
            Directory.CreateDirectory(folder);
            return folder;
        }

        public static void StopAll()
        {
            if (s_Servers != null)
            {
                try
                {
                    s_Servers.StandardInput.Close();
                    if (!s_Servers.WaitForExit(10000))
                        s_Servers.Kill();
                }
                catch (Exception)
                {
                }
                s_Servers = null;
            }
            if (s_Root != null && Directory.Exists(s_Root))
                Directory.Delete(s_Root, true);
        }

        // Runs a program to its end (at most a minute); a non-zero exit fails the test.
        public static string Run(string program, params string[] arguments)
        {
            var start = new ProcessStartInfo(program, string.Join(" ", arguments.Select(Quote)));
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            start.WorkingDirectory = s_Root;
            using (Process process = Process.Start(start))
            {
                var error = process.StandardError.ReadToEndAsync();
                string output = process.StandardOutput.ReadToEnd();
                if (!process.WaitForExit(kProcessSeconds * 1000))
                {
                    process.Kill();
                    throw new CheckFailed(program + " did not finish");
                }
                if (process.ExitCode != 0)
                    throw new CheckFailed(program + " " + string.Join(" ", arguments) + " failed: " + error.Result);
                return output;
            }
        }

        static string Quote(string argument)
        {
            return "\"" + argument.Replace("\\", "\\\\").Replace("\"", "\\\"") + "\"";
        }

        // A test CA trusted through the config home, and three server certificates: one for localhost and
        // 127.0.0.1, one for another name from the same CA, one for localhost from a CA nobody trusts.
        static string s_Certificates;

        public static string Certificates
        {
            get
            {
                if (s_Certificates == null)
                    s_Certificates = MakeCertificates();
                return s_Certificates;
            }
        }

        static string MakeCertificates()
        {
            string folder = NewFolder("certificates");
            MakeCa(folder, "ca", "Mail Test CA");
            MakeCa(folder, "otherca", "Untrusted Test CA");
            MakeServer(folder, "server", "ca", "DNS:localhost,IP:127.0.0.1");
            MakeServer(folder, "wrongname", "ca", "DNS:mail.invalid");
            MakeServer(folder, "unknownca", "otherca", "DNS:localhost,IP:127.0.0.1");
            string trust = Path.Combine(s_Root, "config", ".mono", "new-certs", "Trust");
            Directory.CreateDirectory(trust);
            string hash = Run("openssl", "x509", "-noout", "-subject_hash", "-in", Path.Combine(folder, "ca.crt")).Trim();
            File.Copy(Path.Combine(folder, "ca.crt"), Path.Combine(trust, hash + ".0"));
            return folder;
        }

        static void MakeCa(string folder, string name, string subject)
        {
            Run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                "-subj", "/CN=" + subject, "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", Path.Combine(folder, name + ".key"), "-out", Path.Combine(folder, name + ".crt"));
        }

        static void MakeServer(string folder, string name, string ca, string altNames)
        {
            string extensions = Path.Combine(folder, name + ".ext");
            File.WriteAllText(extensions, "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=" + altNames + "\n");
            Run("openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=" + name,
                "-keyout", Path.Combine(folder, name + ".key"), "-out", Path.Combine(folder, name + ".csr"));
            Run("openssl", "x509", "-req", "-days", "2", "-in", Path.Combine(folder, name + ".csr"), "-CA", Path.Combine(folder, ca + ".crt"),
                "-CAkey", Path.Combine(folder, ca + ".key"), "-CAcreateserial", "-extfile", extensions, "-out", Path.Combine(folder, name + ".crt"));
        }

        // The aiosmtpd servers by name: "tls" (AUTH LOGIN PLAIN after STARTTLS), servers whose AUTH line
        // after STARTTLS is replaced ("plainlogin", "plainonly", "oldstyle", "lowercase"), and two whose
        // certificate must fail ("wrongname", "unknownca").
        static readonly string[][] s_ServerTable = {
            new[] {"tls", "server", null},
            new[] {"plainlogin", "server", "AUTH PLAIN LOGIN"},
            new[] {"plainonly", "server", "AUTH PLAIN"},
            new[] {"oldstyle", "server", "AUTH=LOGIN PLAIN"},
            new[] {"lowercase", "server", "auth login plain"},
            new[] {"wrongname", "wrongname", null},
            new[] {"unknownca", "unknownca", null},
        };

        static string s_ServerFolder;

        public static int ServerPort(string name)
        {
            if (s_Servers == null)
                StartServers();
            return s_Ports[name];
        }

        static void StartServers()
        {
            string certificates = Certificates;
            s_ServerFolder = NewFolder("servers");
            var config = new StringBuilder("[");
            foreach (string[] row in s_ServerTable)
            {
                if (config.Length > 1)
                    config.Append(',');
                config.AppendFormat("{{\"name\": \"{0}\", \"cert\": \"{1}\", \"key\": \"{2}\"", row[0], Path.Combine(certificates, row[1] + ".crt"),
                                    Path.Combine(certificates, row[1] + ".key"));
                if (row[2] != null)
                    config.AppendFormat(", \"auth_line\": \"{0}\"", row[2]);
                config.Append('}');
            }
            config.Append(']');
            string configPath = Path.Combine(s_ServerFolder, "servers.json");
            File.WriteAllText(configPath, config.ToString());
            var start = new ProcessStartInfo(kPython, string.Join(" ", new[] {Path.Combine(TestRunner.ScriptsFolder, "smtp_test_server.py"), s_ServerFolder, configPath}.Select(Quote)));
            start.UseShellExecute = false;
            start.RedirectStandardInput = true;
            start.RedirectStandardOutput = true;
            s_Servers = Process.Start(start);
            s_Ports = new Dictionary<string, int>();
            var ready = s_Servers.StandardOutput.ReadLineAsync();
            while (true)
            {
                if (!ready.Wait(kProcessSeconds * 1000) || ready.Result == null)
                    throw new CheckFailed("the aiosmtpd servers did not start");
                string[] words = ready.Result.Split(' ');
                if (words[0] == "all")
                    break;
                s_Ports[words[1]] = int.Parse(words[2]);
                ready = s_Servers.StandardOutput.ReadLineAsync();
            }
        }

        // One entry per line the server logged: "EVENT" with " (tls)" appended when over TLS, and the
        // argument after a colon when there is one.
        public static List<string> ServerLog(string name)
        {
            string path = Path.Combine(s_ServerFolder, name + ".log");
            var entries = new List<string>();
            if (!File.Exists(path))
                return entries;
            var pattern = new Regex("^\\{\"event\": \"([^\"]*)\", \"tls\": (true|false), \"arg\": (null|\"(.*)\")\\}$");
            foreach (string line in File.ReadAllLines(path))
            {
                Match match = pattern.Match(line);
                Check.True(match.Success, "log line " + line);
                string entry = match.Groups[1].Value + (match.Groups[2].Value == "true" ? " (tls)" : "");
                if (match.Groups[4].Success)
                    entry += ": " + match.Groups[4].Value;
                entries.Add(entry);
            }
            return entries;
        }

        public static string[] ServerMails(string name)
        {
            return Directory.GetFiles(s_ServerFolder, name + "-*.eml").OrderBy(p => p.Length).ThenBy(p => p, StringComparer.Ordinal).ToArray();
        }

        // What Python's email module makes of a mail file (see parse_mail.py); a defect or parse error fails.
        public static List<string> ParseMail(string path, bool allowDefects = false)
        {
            string output = Run(kPython, Path.Combine(TestRunner.ScriptsFolder, "parse_mail.py"), path);
            var lines = output.Split(new[] {'\n'}, StringSplitOptions.RemoveEmptyEntries).ToList();
            Check.True(!lines.Any(l => l.StartsWith("error ")), "Python parses " + path + ": " + output);
            Check.True(allowDefects || lines.Contains("defects 0 "), "no defects in " + path + ": " + output);
            return lines;
        }
    }
}
