/*
 * Turns raw managed stack traces into short, readable ones and supplies them for log messages. The
 * callback asks the managed StackTraceUtility class for the current trace, may append the native
 * file and line, and passes the text to ProcessStackTrace. That function works line by line: it
 * drops noise, shortens runs of engine frames and rewrites source locations relative to the
 * current directory. When no trace can be had, the callback returns without touching the processed
 * output.
 */
#include "Runtime/Scripting/ScriptingStackTrace.h"

#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
bool StartsWith(core::string_ref text, const char* prefix)
{
    const core::string_ref start(prefix);
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

bool Contains(const core::string& text, const char* part)
{
    return text.find(part) != core::string::npos;
}
}

// The prefixes end in a dot, so a user namespace such as VuzadEngineTools does not count as engine
// code.
bool IsEngineOrSystemFrame(core::string_ref line)
{
    static const char* const kPrefixes[] = {"VuzadEditor.", "VuzadEngine.", "System.", "VuzadScript.Lang.", "Boo.Lang."};
    for (const char* prefix : kPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

void ProcessStackTrace(const char* rawStackTrace, core::string& output)
{
    // Null input leaves the output as it was; otherwise it is replaced at the end, even by an
    // empty text.
    if (rawStackTrace == nullptr)
        return;
    std::vector<core::string_ref> lines;
    SplitToViews(rawStackTrace, '\n', lines);

    core::string projectFolder = VirtualFileSystem::GetCurrentDirectoryPath();
    // With an empty directory the added slash would be the whole prefix, and the replacement below
    // would strip every slash from the paths.
    if (projectFolder.size() != 0)
    {
        projectFolder += "/";
        ConvertBackslashesToSlashes(projectFolder);
    }

    core::string result(kMemTempAlloc);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const core::string_ref trimmed = TrimView(lines[i], " \t\r");
        if (trimmed.size() == 0 || trimmed[0] == '\n' || StartsWith(trimmed, "in (unmanaged)"))
            continue;
        if (StartsWith(trimmed, "VuzadEditor.EditorGUIUtility:RenderGameViewCameras"))
            break;

        core::string line(trimmed, kMemTempAlloc);
        // Of a run of engine frames only the last one before user code stays, without its location.
        if (i + 1 < lines.size() && IsEngineOrSystemFrame(line))
        {
            // For engine frames A and B followed by user frame C, A is dropped, B loses its
            // location and C stays whole.
            if (IsEngineOrSystemFrame(lines[i + 1]))
                continue;
            const size_t location = line.find(" (at");
            if (location != core::string::npos)
                line.erase(location);
        }
        if (Contains(line, "(wrapper managed-to-native)") || Contains(line, "(wrapper delegate-invoke)") ||
            Contains(line, "at <0x00000> <unknown method>"))
            continue;
        if (line.size() != 0 && line.front() == '[' && line.back() == ']')
            continue;
        if (StartsWith(line, "at "))
            line.erase(0, 3);
        const size_t offset = line.find("[0x");
        if (offset != core::string::npos)
        {
            // Searching from the offset skips earlier brackets, such as those of an Int32[]
            // parameter. Removing "[0x00012]" from "B () [0x00012] in" leaves two spaces, which
            // the patterns below expect.
            const size_t close = line.find(']', offset);
            if (close != core::string::npos)
                line.erase(offset, close - offset + 1);
        }
        // Must precede the rewrite below, which would otherwise turn the unknown file into a
        // location.
        ReplaceAll(line, "  in <filename unknown>:0", "");
        // The project folder uses forward slashes, so the line must too before the folder is
        // removed.
        ConvertBackslashesToSlashes(line);
        if (projectFolder.size() != 0)
            ReplaceAll(line, projectFolder, "");
        const size_t in = line.rfind("  in ");
        if (in != core::string::npos)
        {
            // "B ()  in Assets/A.cs:7" becomes "B () (at Assets/A.cs:7)".
            line.replace(in, 5, " (at ");
            line += ")";
        }
        result += line;
        result += "\n";
    }
    output = result;
}

void LogStackTraceCallback(const core::string& message, core::string& processedStackTrace, core::string& stackTrace, core::string& file,
                           int32_t* line, int32_t* column, int32_t mode, int32_t instanceID)
{
    if ((mode & kDontExtractStacktrace) || !ScriptingThreadIsAttached())
        return;
    ScriptingClassPtr utility = GetScriptingClassByName("VuzadEngine.dll", "VuzadEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility != nullptr ? ScriptingClassFindMethod(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;

    ScriptingInvocation invocation(extract);
    invocation.m_LogException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr trace = invocation.InvokeString(&exception);
    if (exception != nullptr)
    {
        PrintConsoleMessage("Failed to extract va2rud stacktrace from Log message\n");
        return;
    }
    stackTrace = ScriptingStringToCoreString(trace);
    if (stackTrace.size() == 0)
        return;
    if ((mode & kScriptingLogCall) == 0)
        stackTrace = FormatToString("%s\n[%s line %d]", stackTrace.c_str(), file.c_str(), *line);
    ProcessStackTrace(stackTrace.c_str(), processedStackTrace);
}
