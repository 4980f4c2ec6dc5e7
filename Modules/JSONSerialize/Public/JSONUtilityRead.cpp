// The read entry of JsonUtility: its texts are files and strings from outside the engine (saved
// books, backups, downloaded samples), so they are parsed without recursion under the depth limit,
// in place in the caller's buffer.
#include <iterator>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The parser's error texts by its error code.
const char* ParseErrorMessage(int32_t code)
{
    // Ordered by the parser's error code, starting at code 1 because RapidJSON uses 0 for no
    // error. The position is the mapping: inserting or moving an entry shifts the texts of the
    // codes after it.
    static const char* const kMessages[] = {"The document is empty.",
                                            "The document root must not follow by other values.",
                                            "Invalid value.",
                                            "Missing a name for object member.",
                                            "Missing a colon after a name of object member.",
                                            "Missing a comma or '}' after an object member.",
                                            "Missing a comma or ']' after an array element.",
                                            "Incorrect hex digit after \\u escape in string.",
                                            "The surrogate pair in string is invalid.",
                                            "Invalid escape character in string.",
                                            "Missing a closing quotation mark in string.",
                                            "Invalid encoding in string.",
                                            "Number too big to be stored in double.",
                                            "Miss fraction part in number.",
                                            "Miss exponent in number.",
                                            "Terminate parsing due to Handler error.",
                                            "Unspecific syntax error."};
    // The 17 entries serve codes 1 to 17. Code 4, as for the text "{", reads kMessages[3], the
    // missing member name; code 0 or 18 gives "Unknown error."
    return code >= 1 && code <= static_cast<int32_t>(std::size(kMessages)) ? kMessages[code - 1] : "Unknown error.";
}
}

JSONRead* JSONUtility::CreateJSONRead(char* text, core::string& error, int32_t transferFlags)
{
    // The constructor does the parsing, so its result can be checked right after. Strings of the
    // document point into text, which therefore has to outlive the reader.
    JSONRead* reader = VZ_NEW(JSONRead, kMemTempAlloc)(text, transferFlags | kJSONUtilityTransferFlags, kJSONParseOutsideTextInPlace);
    if (reader->HasParseError())
    {
        const int32_t code = reader->GetParseErrorCode();
        // The depth error has no entry in the table, so its text comes from the reader.
        error = Format("JSON parse error: %s", code == kJSONParseErrorTooDeep ? reader->GetParseErrorMessage() : ParseErrorMessage(code));
    }
    else if (!reader->GetDocument().IsObject())
        error = "JSON must represent an object type.";
    else
        return reader;
    // Both error branches arrive here with a reader nobody else holds. A success has returned
    // above and leaves error unchanged, so a caller that tests the text must pass in an empty one.
    DestroyJSONRead(reader);
    return nullptr;
}

void JSONUtility::DestroyJSONRead(JSONRead* reader)
{
    // Null is accepted, so the result of a failed CreateJSONRead can be passed on unchecked. The
    // memory label has to match the one given to VZ_NEW.
    if (reader != nullptr)
        VZ_DELETE(reader, kMemTempAlloc);
}
