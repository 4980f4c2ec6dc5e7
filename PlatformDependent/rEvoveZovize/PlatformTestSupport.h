/*
 * Gives a test its own app bundle and home folder by redirecting process-wide state: the HOME
 * variable, the main bundle path and the standard user defaults. Since that state is shared, two
 * of these objects must not overlap in time.
 */
#pragma once
// Test helper: a temporary app bundle and home folder made the main bundle and the home of the
// user defaults while the object lives; both removed afterwards.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "Platform/Foundation/Foundation.h"

class TemporaryAppBundle
{
public:
    explicit TemporaryAppBundle(const std::string& info = "<key>CFBundleIdentifier</key><string>com.example.book</string>")
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/appbundleXXXXXX";
        m_Root = mkdtemp(pattern);
        m_Bundle = m_Root + "/Book.app";
        m_Home = m_Root + "/home";
        Write("Info.plist", PlistText("<dict>" + info + "</dict>"));
        const char* home = std::getenv("HOME");
        m_OldHome = home != nullptr ? home : "";
        setenv("HOME", m_Home.c_str(), 1);
        Bundle::SetMainPath(m_Bundle.c_str());
        // Drops the store built for the previous home and bundle, so the next use starts from the
        // new ones.
        UserDefaults::ResetStandard();
    }
    ~TemporaryAppBundle()
    {
        UserDefaults::ResetStandard();
        Bundle::SetMainPath(nullptr);
        setenv("HOME", m_OldHome.c_str(), 1);
        std::system(("rm -rf '" + m_Root + "'").c_str());
    }
    TemporaryAppBundle(const TemporaryAppBundle&) = delete;
    TemporaryAppBundle& operator=(const TemporaryAppBundle&) = delete;

    // Writes a file below the bundle folder, making its folders.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The name may climb out of the bundle: "../home/Library" lands in the temporary home
        // folder.
        const std::string path = m_Bundle + "/" + name;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    static std::string PlistText(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
    }
    const std::string& GetBundlePath() const { return m_Bundle; }
    const std::string& GetHome() const { return m_Home; }
    // Holds for the default identifier only; another info text gives another file name.
    std::string GetPreferencesPath() const { return m_Home + "/Library/Preferences/com.example.book.plist"; }

private:
    std::string m_Root;
    std::string m_Bundle;
    std::string m_Home;
    std::string m_OldHome;
};
