/*
 * Expands a format text into an output string: plain runs are copied, and each placeholder is
 * handed to the formatter stored for its argument. ExpandFormat splits the placeholder into
 * reference, alignment and format code, finds the argument by index or name, lets the formatter
 * append, and then pads what was appended. The integer formatters reduce their value to a sign and
 * an unsigned magnitude and share FormatInteger, while the string formatters ignore the format
 * code. Unknown or unclosed placeholders are written back as text.
 */
#include "Runtime/Utilities/FormatString.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace format_detail
{
namespace
{
// The largest uint64 has 20 digits, so 24 characters hold it with its terminator; count leaves the
// terminator out.
struct DecimalDigits
{
    char text[24];
    int count;
};

DecimalDigits ToDecimal(uint64_t value)
{
    DecimalDigits digits;
    digits.count = std::snprintf(digits.text, sizeof(digits.text), "%llu", static_cast<unsigned long long>(value));
    return digits;
}

// A zero or negative count appends nothing, so callers can pass precision minus digit count
// without a check.
void AppendRepeated(core::string& output, char c, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        output.push_back(c);
}

// "1.23E+004": precision decimals, the exponent with at least exponentWidth digits. Rounds half
// up at the last kept digit and carries into the digits before it.
void AppendScientific(core::string& output, uint64_t magnitude, int precision, char letter, int exponentWidth)
{
    DecimalDigits digits = ToDecimal(magnitude);
    // The exponent is taken before rounding. For 12345 with precision 2 it is 4, three digits are
    // kept, and the next digit, 4, leaves them at 1.23.
    int exponent = digits.count - 1;
    int kept = digits.count;
    if (digits.count > precision + 1)
    {
        kept = precision + 1;
        if (digits.text[kept] >= '5')
        {
            // Walks back over nines, turning them into zeros. For 999 with precision 1 the kept
            // "99" becomes "00" and i ends at -1, so the result is 1.0 with exponent 3.
            int i = kept - 1;
            while (i >= 0 && digits.text[i] == '9')
                digits.text[i--] = '0';
            if (i >= 0)
            {
                ++digits.text[i];
            }
            else
            {
                // 9...9 rounded up: the digits become 10...0, one decade higher.
                digits.text[0] = '1';
                ++exponent;
            }
        }
    }

    output.push_back(digits.text[0]);
    if (precision > 0)
    {
        output.push_back('.');
        output.append(digits.text + 1, size_t(kept - 1));
        // A short value keeps all its digits and is filled up with zeros: 5 with precision 6
        // becomes 5.000000.
        AppendRepeated(output, '0', int64_t(precision) - (kept - 1));
    }
    char exponentText[16];
    // The plus sign is fixed because the magnitude is a whole number, whose exponent is never
    // negative.
    std::snprintf(exponentText, sizeof(exponentText), "%c+%0*d", letter, exponentWidth, exponent);
    output.append(exponentText, std::strlen(exponentText));
}

void AppendHexDigits(core::string& output, uint64_t value, int digitCount, bool upper)
{
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Starts at the highest requested digit, so leading zeros are written and bits above
    // digitCount are dropped.
    for (int shift = (digitCount - 1) * 4; shift >= 0; shift -= 4)
        output.push_back(alphabet[(value >> shift) & 0xF]);
}

// Whole bytes, most significant first, no leading zero bytes (one byte for 0).
int HexDigitCountInBytes(uint64_t value)
{
    int bytes = 1;
    // The bytes < 8 test has to come first, since shifting a 64-bit value by 64 is undefined. 291
    // is 0x123 and needs two bytes, hence four digits: 0123.
    while (bytes < 8 && (value >> (bytes * 8)) != 0)
        ++bytes;
    return bytes * 2;
}

// The alignment or precision of a placeholder; a number outside [-limit, limit] (also one
// beyond 64 bits, which is not wrapped) is refused with an error and value is left as it was.
bool ReadBoundedNumber(core::string_ref text, int32_t limit, const char* what, int32_t& value)
{
    int64_t number = 0;
    if (!StringToSInt64Checked(text, number) || number < -limit || number > limit)
    {
        // The text is a slice without a terminator of its own, so its length is passed along.
        VZ_REPORT(kModeError, "Ignoring the format %s in \"%.*s\": it must lie within -%d to %d", what, int(text.size()), text.data(), limit, limit);
        return false;
    }
    value = int32_t(number);
    return true;
}

// The numeric format codes shared by the integer formatters.
void FormatInteger(core::string& output, core::string_ref formatCode, bool negative, uint64_t magnitude, int generalDefault)
{
    // Kind 0 means plain decimal and also stands for a refused code.
    char kind = formatCode.empty() ? 0 : formatCode[0];
    int32_t precision = 0;
    if (formatCode.size() >= 2)
    {
        // A refused precision drops the whole format code: the value is written in plain decimal.
        if (!ReadBoundedNumber(formatCode.substr(1), kMaxFormatPrecision, "precision", precision))
            kind = 0;
    }
    else if (kind == 'F' || kind == 'f')
        precision = 2;
    else if (kind == 'E' || kind == 'e')
        precision = 6;
    else if (kind == 'D' || kind == 'd' || kind == 'X' || kind == 'x')
        precision = 0;
    else
        precision = generalDefault;
    // A negative precision within the limit counts as 0: D-3 writes 7 as "7", and E-1 writes 987
    // as "1E+003".
    if (precision < 0)
        precision = 0;

    DecimalDigits digits = ToDecimal(magnitude);
    switch (kind)
    {
        case 0:
            if (negative)
                output.push_back('-');
            output.append(digits.text, size_t(digits.count));
            return;
        case 'D':
        case 'd':
            if (negative)
                output.push_back('-');
            // The precision counts digits only and the sign comes before the zeros, so D4 writes
            // -42 as -0042.
            AppendRepeated(output, '0', int64_t(precision) - digits.count);
            output.append(digits.text, size_t(digits.count));
            return;
        case 'F':
        case 'f':
            if (negative)
                output.push_back('-');
            output.append(digits.text, size_t(digits.count));
            if (precision >= 1)
            {
                output.push_back('.');
                // The value is an integer, so its decimals are all zeros.
                AppendRepeated(output, '0', precision);
            }
            return;
        case 'E':
        case 'e':
            if (negative)
                output.push_back('-');
            AppendScientific(output, magnitude, precision, kind, 3);
            return;
        case 'X':
        case 'x':
        {
            // A negative value is its 32-bit two's complement, written without a sign.
            uint64_t bits = negative ? uint64_t(uint32_t(0u - uint32_t(magnitude))) : magnitude;
            // Negative values come only from FormatInt32, so 32 bits hold them and they take eight
            // digits. -2 is FFFFFFFE; X4 does not shorten it, and X10 puts two zeros in front.
            int digitCount = negative ? 8 : HexDigitCountInBytes(magnitude);
            AppendRepeated(output, '0', int64_t(precision) - digitCount);
            AppendHexDigits(output, bits, digitCount, kind == 'X');
            return;
        }
        // Letters without a case of their own, such as N, end up here together with G.
        default:
        {
            // Scientific once the value exceeds 10^precision; 10^20 and above exceed every uint64.
            bool scientific = false;
            // Negative values stay in plain decimal whatever the precision. The limit also keeps
            // the product below within 64 bits, as 10^19 still fits.
            if (!negative && precision < 20)
            {
                uint64_t threshold = 1;
                for (int i = 0; i < precision; ++i)
                    threshold *= 10;
                // The comparison is strict: with precision 2, 100 stays plain and 101 becomes
                // 1.01e+02.
                scientific = threshold < magnitude;
            }
            if (scientific)
            {
                AppendScientific(output, magnitude, precision, kind == 'G' ? 'E' : 'e', 2);
                return;
            }
            if (negative)
                output.push_back('-');
            output.append(digits.text, size_t(digits.count));
            return;
        }
    }
}

struct Placeholder
{
    core::string text{kMemTempAlloc}; // with doubled braces collapsed
    bool closed = false;
};

// Reads the placeholder text after an opening '{' at format[pos]; pos ends after the closing '}'.
Placeholder ReadPlaceholder(core::string_ref format, size_t& pos)
{
    Placeholder placeholder;
    while (pos < format.size())
    {
        char c = format[pos];
        // This is true for any repeated character, so the step below tests for braces again;
        // otherwise the index 11 would be read as 1.
        bool doubled = pos + 1 < format.size() && format[pos + 1] == c;
        // Pairs are taken from the left: in "0:D1}}}" the first two braces become one in the text,
        // and the third closes the placeholder.
        if (c == '}' && !doubled)
        {
            ++pos;
            placeholder.closed = true;
            return placeholder;
        }
        placeholder.text.push_back(c);
        pos += (c == '{' || c == '}') && doubled ? 2 : 1;
    }
    // The format ended before a closing brace; closed is still false, which the caller checks.
    return placeholder;
}

// Returns the first argument whose name matches exactly, case included, or -1. The bound of 32 is
// the width of the mask.
int FindNamedArgument(const FormatArgumentList& list, core::string_ref name)
{
    for (int i = 0; i < list.count && i < 32; ++i)
    {
        if ((list.namedMask & (1u << i)) == 0)
            continue;
        // Reading the argument as a pointer to its name works because name is the first member of
        // FormatNamedArgument. The mask test above must come first, as other argument types do not
        // start with a name.
        const char* argumentName = *static_cast<const char* const*>(list.arguments[i]);
        if (argumentName != nullptr && core::string_ref(argumentName) == name)
            return i;
    }
    return -1;
}
}

void FormatInt32(core::string& output, core::string_ref formatCode, const void* const* argument)
{
    int32_t value = *static_cast<const int32_t*>(*argument);
    // Widening first and subtracting as unsigned avoids overflow for the smallest int32, whose
    // magnitude 2147483648 does not fit its own type.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    // The default of 10 keeps a bare G in plain decimal, since no int32 exceeds 10^10.
    FormatInteger(output, formatCode, value < 0, magnitude, 10);
}

void FormatUInt64(core::string& output, core::string_ref formatCode, const void* const* argument)
{
    // With a default of 20, a bare G does not turn scientific for any value.
    FormatInteger(output, formatCode, false, *static_cast<const uint64_t*>(*argument), 20);
}

void FormatStringRef(core::string& output, core::string_ref, const void* const* argument)
{
    output.append(*static_cast<const core::string_ref*>(*argument));
}

void FormatEngineString(core::string& output, core::string_ref, const void* const* argument)
{
    output.append(core::string_ref(*static_cast<const core::string*>(*argument)));
}

// The argument is the address of a char pointer, so it takes one dereference more than a character
// array.
void FormatCString(core::string& output, core::string_ref, const void* const* argument)
{
    output.append(core::string_ref(*static_cast<const char* const*>(*argument)));
}

// The address of an array is already the address of its text, which is read up to the terminator.
void FormatCharArray(core::string& output, core::string_ref, const void* const* argument)
{
    output.append(core::string_ref(static_cast<const char*>(*argument)));
}

void ExpandFormat(core::string& output, core::string_ref format, const FormatArgumentList& list)
{
    if (output.capacity() <= format.size())
        output.reserve(format.size());

    size_t pos = 0;
    while (pos < format.size())
    {
        size_t runEnd = pos;
        while (runEnd < format.size() && format[runEnd] != '{' && format[runEnd] != '}')
            ++runEnd;
        output.append(format.data() + pos, runEnd - pos);
        pos = runEnd;
        if (pos >= format.size())
            break;

        const char brace = format[pos];
        const bool doubled = pos + 1 < format.size() && format[pos + 1] == brace;
        // Outside a placeholder a doubled brace stands for one, and a lone '}' is plain text. Only
        // a single '{' goes on to the placeholder code.
        if (doubled || brace == '}')
        {
            output.push_back(brace);
            pos += doubled ? 2 : 1;
            continue;
        }

        const size_t open = pos++;
        Placeholder placeholder = ReadPlaceholder(format, pos);
        if (!placeholder.closed)
        {
            // Copies from the opening brace of the original format, so doubled braces in the
            // unclosed rest stay doubled.
            output.append(format.data() + open, format.size() - open);
            return;
        }

        core::string_ref text(placeholder.text);
        // The colon is looked for before the comma, so a comma inside the format code is not taken
        // for an alignment.
        size_t colon = text.find(':');
        core::string_ref head = text.substr(0, colon);
        core::string_ref formatCode = colon != core::string_ref::npos ? text.substr(colon + 1) : core::string_ref();
        size_t comma = head.find(',');
        core::string_ref reference = head.substr(0, comma);

        // An index that does not fit is no argument (it must not wrap onto one).
        int64_t index = -1;
        // A leading digit makes the reference an index; anything else is looked up as a name.
        if (!reference.empty() && reference[0] >= '0' && reference[0] <= '9')
            StringToSInt64Checked(reference, index);
        else
            index = FindNamedArgument(list, reference);

        if (index < 0 || index >= list.count)
        {
            output.push_back('{');
            // This is the collapsed text, so braces doubled inside the placeholder come back
            // single.
            output.append(text);
            output.push_back('}');
            continue;
        }

        int32_t alignment = 0; // stays 0 when refused
        if (comma != core::string_ref::npos)
            ReadBoundedNumber(head.substr(comma + 1), kMaxFormatAlignment, "alignment", alignment);
        // Remembers where the argument begins, so the width is measured on its own text and not on
        // what output held before.
        const size_t start = output.size();
        list.types[index].formatter(output, formatCode, &list.arguments[index]);
        const int64_t written = int64_t(output.size() - start);
        const int64_t width = alignment < 0 ? -alignment : alignment;
        if (written < width)
        {
            const size_t padding = size_t(width - written);
            if (alignment > 0)
            {
                // Opens a gap before the argument and then fills it with spaces. begin() is read
                // after the replace, which may move the buffer. For "{0,5}" and 42, three spaces
                // go in front.
                output.replace(start, 0, nullptr, padding);
                std::memset(output.begin() + start, ' ', padding);
            }
            else
            {
                AppendRepeated(output, ' ', int64_t(padding));
            }
        }
    }
}
}
