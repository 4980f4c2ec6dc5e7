/*
 * Makes a uniquely named folder under /tmp and deletes the whole tree with the object; copying is
 * off, so each folder is deleted once. Write first creates the folders leading to a name such as
 * "sub/dir/file" and returns the full path.
 */
#pragma once
// Test helper: a temporary folder, removed with everything in it afterwards.
#include <cstdio>
#include <cstdlib>
#include <string>

struct TemporaryFolder
{
    std::string path;
    TemporaryFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/foundationXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TemporaryFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = path + "/" + name;
        std::system(("mkdir -p \"$(dirname '" + file + "')\"").c_str());
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        return file;
    }
};
