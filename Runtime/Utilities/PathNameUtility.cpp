/*
 * Edits path names purely as text, mostly by finding a '/' or '.' and copying the part on one side
 * of it. The functions taking string_ref leave their input alone and build a new string, while the
 * two ConvertBackslashesToSlashes overloads write in place and SkipPathPrefix returns a pointer
 * into its argument. ReplacePathPrefix is the one that combines the others: it converts
 * separators, cuts by length and joins through AppendPathName.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include <cstring>

namespace
{
// i stays one past the character being tested, because an unsigned index counting down to 0 could
// not end the loop with i >= 0. Empty text gives npos.
size_t FindLast(core::string_ref text, char c)
{
    for (size_t i = text.size(); i > 0; --i)
        if (text[i - 1] == c)
            return i - 1;
    return core::string_ref::npos;
}

core::string ToString(core::string_ref text)
{
    return core::string(text.data(), text.size(), kMemString);
}

core::string WithSlashes(core::string_ref text)
{
    core::string result = ToString(text);
    ConvertBackslashesToSlashes(result);
    return result;
}
}

core::string AppendPathName(core::string_ref a, core::string_ref b)
{
    if (a.empty())
        return ToString(b);
    if (b.empty())
        return ToString(a);
    core::string result(kMemString);
    // Both parts are non-empty from here on, so reading the last character of a and the first of b
    // is in range.
    bool aHasSlash = a[a.size() - 1] == '/';
    bool bHasSlash = b[0] == '/';
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    // Only one slash is dropped at the joint; further ones in a part stay, so "a//" and "/b" give
    // "a//b".
    if (aHasSlash && bHasSlash)
        result.append(b.substr(1));
    else
    {
        if (!aHasSlash && !bHasSlash)
            result += '/';
        result.append(b);
    }
    return result;
}

core::string AppendPathNameExtension(core::string_ref path, core::string_ref extension)
{
    core::string result = ToString(path);
    if (extension.empty())
        return result;
    result += '.';
    result.append(extension);
    return result;
}

core::string GetPathNameExtension(core::string_ref path)
{
    size_t slash = FindLast(path, '/');
    // Cutting to the last component first keeps a dot in a directory name out of the search:
    // "dir.x/file" has no extension.
    core::string_ref last = slash == core::string_ref::npos ? path : path.substr(slash + 1);
    size_t dot = FindLast(last, '.');
    if (dot == core::string_ref::npos)
        return core::string(kMemString);
    return ToString(last.substr(dot + 1));
}

core::string DeletePathNameExtension(core::string_ref path)
{
    size_t dot = FindLast(path, '.');
    size_t slash = FindLast(path, '/');
    // A slash behind the last dot means the dot belongs to a directory. In "dir.x/file" the dot is
    // at 3 and the slash at 5, so the path is returned whole; in "a/b.c" they are at 3 and 1,
    // which leaves "a/b".
    if (dot == core::string_ref::npos || (slash != core::string_ref::npos && slash > dot))
        return ToString(path);
    return ToString(path.substr(0, dot));
}

core::string GetLastPathNameComponent(core::string_ref path)
{
    size_t slash = FindLast(path, '/');
    return ToString(slash == core::string_ref::npos ? path : path.substr(slash + 1));
}

core::string DeleteLastPathNameComponent(core::string_ref path)
{
    // For "a/b/c//" end drops from 7 to 5, the last slash before it is at 3, and the result is
    // "a/b". A path of slashes alone shrinks to nothing and gives "".
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    size_t slash = FindLast(path.substr(0, end), '/');
    if (slash == core::string_ref::npos)
        return core::string(kMemString);
    size_t parentEnd = slash;
    while (parentEnd > 0 && path[parentEnd - 1] == '/')
        --parentEnd;
    // Nothing but slashes stood before the last component, as in "/c" or "//c", so the parent is
    // the root.
    if (parentEnd == 0)
        return core::string("/", kMemString);
    return ToString(path.substr(0, parentEnd));
}

core::string DeleteFirstPathNameComponent(core::string_ref path)
{
    size_t slash = path.find('/');
    if (slash == core::string_ref::npos)
        return core::string(kMemString);
    return ToString(path.substr(slash + 1));
}

core::string StripLeadingSlash(core::string_ref path)
{
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return ToString(path.substr(1));
    return ToString(path);
}

core::string ReplacePathPrefix(core::string_ref path, core::string_ref oldBase, core::string_ref newBase)
{
    core::string fullPath = WithSlashes(path);
    core::string base = WithSlashes(newBase);
    // Clamped so that substr never starts past the end. With "ab" and an old base of 18 characters
    // skip is 2, the rest is empty and AppendPathName returns the new base alone.
    size_t skip = oldBase.size() < fullPath.size() ? oldBase.size() : fullPath.size();
    return AppendPathName(base, core::string_ref(fullPath).substr(skip));
}

void ConvertBackslashesToSlashes(char* buffer)
{
    for (char* c = buffer; *c != 0; ++c)
        if (*c == '\\')
            *c = '/';
}

void ConvertBackslashesToSlashes(core::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

// The result points into name and is valid only as long as name is. The prefix need not end at a
// separator: skipping "/base" in "/basement" gives "ment".
const char* SkipPathPrefix(const char* name, const char* prefix, size_t prefixLength, bool mustMatch)
{
    const char* rest = name;
    if (mustMatch)
    {
        if (strncmp(name, prefix, prefixLength) != 0)
            return name;
        rest = name + prefixLength;
    }
    else
    {
        // An empty prefix matches at the start. It is settled before the loop, which would not run
        // at all for an empty name.
        const char* hit = prefixLength == 0 ? name : nullptr;
        for (const char* c = name; hit == nullptr && *c != 0; ++c)
            if (strncmp(c, prefix, prefixLength) == 0)
                hit = c;
        if (hit == nullptr)
            return name;
        rest = hit + prefixLength;
    }
    while (*rest == '/')
        ++rest;
    return rest;
}
