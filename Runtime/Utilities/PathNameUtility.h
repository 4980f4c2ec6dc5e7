#pragma once
// Path names as text. The engine writes every path with '/' as the only separator; '\' counts
// as a separator only where a function turns it into '/'. Results are new strings (label
// "String"); nothing here touches the file system.
#include <cstddef>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"

// a and b joined with exactly one '/' between them; an empty part gives the other.
core::string AppendPathName(core::string_ref a, core::string_ref b);
// path + "." + extension; an empty extension gives the path unchanged.
core::string AppendPathNameExtension(core::string_ref path, core::string_ref extension);
// The text after the last '.' of the last component; "" when that component has none.
core::string GetPathNameExtension(core::string_ref path);
// The path without its extension (the last '.' and what follows), when the last component has one.
core::string DeletePathNameExtension(core::string_ref path);
// The text after the last '/'; the whole path when it has none.
core::string GetLastPathNameComponent(core::string_ref path);
// The parent path: trailing '/' ignored, the last component and every '/' before it removed;
// "/" when the parent is the root; "" when there is no '/' before the last component.
core::string DeleteLastPathNameComponent(core::string_ref path);
// The text after the first '/'; "" when there is none.
core::string DeleteFirstPathNameComponent(core::string_ref path);
// Without the first character when the path has at least two and starts with one '/' (not "//").
core::string StripLeadingSlash(core::string_ref path);
// newBase joined with what follows the first length(oldBase) characters of path (all three with
// '\' turned into '/'). The prefix is not compared; a path shorter than oldBase leaves nothing.
core::string ReplacePathPrefix(core::string_ref path, core::string_ref oldBase, core::string_ref newBase);
// In place: every '\' of the C string becomes '/'.
void ConvertBackslashesToSlashes(char* buffer);
void ConvertBackslashesToSlashes(core::string& path);
inline bool IsPathSeparator(char c)
{
    return c == '/';
}
// With mustMatch: past the prefix when name begins with it, else name unchanged. Without: past
// the first occurrence of the prefix anywhere in name, else name unchanged. Every '/' right after
// a skipped prefix is skipped too.
const char* SkipPathPrefix(const char* name, const char* prefix, size_t prefixLength, bool mustMatch);
