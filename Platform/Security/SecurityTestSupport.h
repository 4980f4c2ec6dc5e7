#pragma once
// Test helpers for certificate trust: a temporary folder, file reads and writes, and certificates
// made with openssl in a temporary folder (the web transfers' loopback servers serve them too).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace security_test
{
// A temporary folder removed with its files at the end.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vuzad-web-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~TempFolder()
    {
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Certificates for 127.0.0.1, made at test time: a test authority (to install as a trust
// anchor) and leaves: one it signed, one self-signed, one it signed that has expired, one it
// signed for client use only (a fatal trust failure), one it signed for another host. For
// clients that check DNS names only: leaves for "localhost" (one the authority signed, one it
// signed that has expired) and a "localhost" leaf of a second authority that nobody trusts.
class TestCertificates
{
public:
    TestCertificates()
    {
        const std::string d = m_Folder.Path();
        const std::string quiet = " >/dev/null 2>&1";
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        WriteFile(m_Folder.File("ca.cnf"),
                  "[ca]\ndefault_ca=test\n[test]\ndatabase=" + d + "/index.txt\nnew_certs_dir=" + d + "\nserial=" + d +
                      "/serial\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
                      "[any]\ncommonName=supplied\n");
        WriteFile(m_Folder.File("index.txt"), "");
        WriteFile(m_Folder.File("serial"), "01\n");
        bool ok = Run("openssl req -x509" + key + " -keyout " + d + "/ca.key -out " + d +
                      "/ca.pem -days 2 -subj /CN=Vuzad-Test-Authority -addext basicConstraints=critical,CA:TRUE" + quiet);
        ok = ok && Leaf("trusted", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", "");
        ok = ok &&
             Leaf("expired", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", " -startdate 20200101000000Z -enddate 20200102000000Z");
        ok = ok && Leaf("clientonly", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=clientAuth\n", "");
        ok = ok && Leaf("otherhost", "subjectAltName=DNS:other.invalid\nextendedKeyUsage=serverAuth\n", "");
        ok = ok && Leaf("localhost", "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n", "");
        ok = ok && Leaf("localexpired",
                        "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n",
                        " -startdate 20200101000000Z -enddate 20200102000000Z");
        ok = ok && Run("openssl req -x509" + key + " -keyout " + d + "/rogueca.key -out " + d +
                       "/rogueca.pem -days 2 -subj /CN=Vuzad-Untrusted-Authority -addext basicConstraints=critical,CA:TRUE" + quiet);
        ok = ok && Leaf("rogue", "subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n", "", "rogueca");
        ok = ok && Run("openssl req -x509" + key + " -keyout " + d + "/selfsigned.key -out " + d +
                       "/selfsigned.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" + quiet);
        m_Made = ok;
    }

    bool IsMade() const { return m_Made; }
    std::string Authority() const { return m_Folder.File("ca.pem"); }
    // "CERT:KEY" of a leaf, as the server takes it.
    std::string Listener(const std::string& name) const { return m_Folder.File(name + ".pem") + ":" + m_Folder.File(name + ".key"); }
    std::string PemPath(const std::string& name) const { return m_Folder.File(name + ".pem"); }
    std::string KeyPath(const std::string& name) const { return m_Folder.File(name + ".key"); }

private:
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    bool Leaf(const std::string& name, const std::string& extensions, const std::string& dates, const std::string& authority = "ca")
    {
        const std::string d = m_Folder.Path();
        WriteFile(m_Folder.File(name + ".ext"), "basicConstraints=CA:FALSE\n" + extensions);
        return Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + d + "/" + name + ".key -out " + d + "/" +
                   name + ".csr -subj /CN=" + name + " >/dev/null 2>&1") &&
               Run("openssl ca -batch -notext -config " + d + "/ca.cnf -cert " + d + "/" + authority + ".pem -keyfile " + d + "/" + authority +
                   ".key -in " + d + "/" + name + ".csr -out " + d + "/" + name + ".pem -extfile " + d + "/" + name + ".ext" +
                   (dates.empty() ? std::string(" -days 1") : dates) + " >/dev/null 2>&1");
    }

    TempFolder m_Folder;
    bool m_Made = false;
};
}
