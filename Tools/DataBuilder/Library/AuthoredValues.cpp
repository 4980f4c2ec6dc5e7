/*
 * Turns authored JSON into the binary stream of an object by walking its type tree over the JSON
 * and the object's default stream together. LayAuthoredValues starts a Walker at the root, and
 * Emit sends each node to the routine for its shape, which calls Emit again for the children. A
 * value present in the JSON is encoded into the Sink, and one that is absent is copied from the
 * Source. The Source is read past in both cases, so it stays in step with the tree. The first
 * failure ends the walk, with the path and the reason left in the error.
 */
#include "Tools/DataBuilder/Library/AuthoredValues.h"
#include <rapidjson/document.h>
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Word.h"

namespace
{
enum class ValueKind
{
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
    kDouble,
};

struct ValueType
{
    const char* name;
    ValueKind kind;
    int32_t size;
};

// The stored forms of basic values ("Type*" is a class ID).
const ValueType kValueTypes[] = {
    {"bool", ValueKind::kBool, 1},
    {"char", ValueKind::kSigned, 1},
    {"SInt8", ValueKind::kSigned, 1},
    {"UInt8", ValueKind::kUnsigned, 1},
    {"SInt16", ValueKind::kSigned, 2},
    {"UInt16", ValueKind::kUnsigned, 2},
    {"int", ValueKind::kSigned, 4},
    {"SInt32", ValueKind::kSigned, 4},
    {"unsigned int", ValueKind::kUnsigned, 4},
    {"UInt32", ValueKind::kUnsigned, 4},
    {"Type*", ValueKind::kSigned, 4},
    {"SInt64", ValueKind::kSigned, 8},
    {"UInt64", ValueKind::kUnsigned, 8},
    {"float", ValueKind::kFloat, 4},
    {"double", ValueKind::kDouble, 8},
};

// Name and size must both match: "int" with 4 bytes is found, while "int" with 8 bytes gives null
// and Encode then refuses the value.
const ValueType* FindValueType(const char* name, int32_t size)
{
    for (const ValueType& type : kValueTypes)
        if (strcmp(type.name, name) == 0 && type.size == size)
            return &type;
    return nullptr;
}

bool IsReferenceType(const char* name)
{
    const size_t length = strlen(name);
    // "PPtr<" and ">" take 6 characters, so the length test asks for at least one character of
    // type name between them.
    return length > 6 && strncmp(name, "PPtr<", 5) == 0 && name[length - 1] == '>';
}

core::string Describe(const rapidjson::Value& value)
{
    switch (value.GetType())
    {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType: return "false";
        case rapidjson::kTrueType: return "true";
        case rapidjson::kObjectType: return "an object";
        case rapidjson::kArrayType: return "an array";
        case rapidjson::kStringType: return FormatToString("the string \"%s\"", value.GetString());
        case rapidjson::kNumberType:
            // Whole numbers are printed exactly. The unsigned case is reached only by values above
            // INT64_MAX, and what is left prints with the six significant digits of %g.
            if (value.IsInt64())
                return FormatToString("%" PRId64, value.GetInt64());
            if (value.IsUint64())
                return FormatToString("%" PRIu64, value.GetUint64());
            return FormatToString("%g", value.GetDouble());
    }
    return "a value";
}

// The object's default stream: read in order, aligned as the tree says. A zero source stands for
// the defaults of array elements that have none: every value reads as zero, every array as empty.
struct Source
{
    const uint8_t* data;
    size_t size;
    size_t position;
    bool zeros;
    // Stays set once a read went past the end. Later reads give zeros, and LayAuthoredValues
    // reports the problem after the walk.
    bool overrun;

    void Read(void* out, size_t n)
    {
        // A value that fits only in part reads as all zero: with size 10 and position 8, a 4-byte
        // read gives 0, moves to 10 and sets overrun. A zero source neither moves nor overruns.
        if (zeros || position + n > size)
        {
            overrun = overrun || !zeros;
            memset(out, 0, n);
            if (!zeros)
                position = size;
            return;
        }
        memcpy(out, data + position, n);
        position += n;
    }
    void Align()
    {
        // Rounds up to a multiple of 4 from the start of the stream, so 5 becomes 8. The cap at
        // size accepts a stream that ends without its last padding.
        if (!zeros)
            position = std::min(size, (position + 3) & ~size_t(3));
    }
};

// The stream being made; null bytes discard what is written (skipping a default).
struct Sink
{
    dynamic_array<uint8_t>* bytes;

    void Write(const void* data, size_t n)
    {
        if (bytes != nullptr)
            bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    }
    void Align()
    {
        // Counted from the start of bytes, so the array has to be empty when the walk begins. The
        // source aligns on its own, because the two positions differ as soon as an authored string
        // or array changes the length.
        if (bytes != nullptr)
            bytes->resize_initialized((bytes->size() + 3) & ~size_t(3));
    }
};

// The rule that each Emit routine keeps: on success it has read exactly the node's default from
// the source, whether or not a JSON value replaced it. A routine that read less would shift the
// defaults of all fields after it.
class Walker
{
public:
    Walker(AuthoredReferenceResolver& resolver, AuthoredValueError& error, dynamic_array<AuthoredManagedReference>* managedReferences)
        : m_Resolver(resolver)
        , m_Error(error)
        , m_ManagedReferences(managedReferences)
    {
    }

    // A null pointer for json means nothing was authored and the default is copied. JSON null is a
    // value of its own: {"target": null} clears a reference, while leaving "target" out keeps the
    // default.
    bool Emit(const TypeTreeIterator& node, const rapidjson::Value* json, Source& source, Sink& sink)
    {
        const TypeTreeNode& stored = node.GetNode();
        if ((stored.m_NodeFlags & TypeTreeNode::kNodeIsManagedReferenceRegistry) != 0)
            return EmitRegistry(json, source, sink);
        // The objects of SerializeReference fields are not laid here: their values go to the caller.
        if (json != nullptr && (stored.m_NodeFlags & (TypeTreeNode::kNodeIsManagedReference | TypeTreeNode::kNodeIsArrayOfManagedReferences)) != 0)
        {
            if (m_ManagedReferences == nullptr)
                return Fail("is a SerializeReference field, whose objects cannot be authored here");
            // The entry points into the caller's JSON and does not copy it. Entries are added in
            // tree order, whatever the order of the JSON members.
            m_ManagedReferences->push_back(
                AuthoredManagedReference{m_Path, json, (stored.m_NodeFlags & TypeTreeNode::kNodeIsArrayOfManagedReferences) != 0});
            // With the value handed over, the node goes on as if nothing was authored, so the
            // stream keeps the field's default and stays readable.
            json = nullptr;
        }
        bool ok;
        // The order matters. A reference with no authored value passes on to the last cases and is
        // copied like any other node, and EmitValue must only get nodes without children.
        if (stored.IsArray())
            ok = EmitArray(node, json, source, sink);
        else if (json != nullptr && IsReferenceType(node.Type()))
            ok = EmitReference(node, *json, source, sink);
        else if (node.Children().IsNull())
            ok = EmitValue(node, json, source, sink);
        else
            ok = EmitStructure(node, json, source, sink);
        if (ok && (stored.m_MetaFlag & kMetaAlignAfter) != 0)
        {
            // Both sides align at each flagged node, also while a default is skipped; the
            // discarding sink ignores it.
            source.Align();
            sink.Align();
        }
        return ok;
    }

private:
    // The format is argument 2 because the object itself counts as argument 1.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        m_Error.message = VFormatToString(format, args);
        va_end(args);
        // m_Path is cut back only after success, so at this moment it still names the value that
        // failed.
        m_Error.field = m_Path;
        return false;
    }

    // The default's bytes are read past and dropped.
    bool Skip(const TypeTreeIterator& node, Source& source)
    {
        Sink discard{nullptr};
        return Emit(node, nullptr, source, discard);
    }

    bool EmitStructure(const TypeTreeIterator& node, const rapidjson::Value* json, Source& source, Sink& sink)
    {
        const TypeTreeIterator first = node.Children();
        if (json == nullptr)
        {
            // Default children do not extend the path, so a problem in them is reported under the
            // nearest field already on it.
            for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
                if (!Emit(child, nullptr, source, sink))
                    return false;
            return true;
        }
        // A container: its array takes the authored value.
        if (first.GetNode().IsArray() && first.Next().IsNull())
            return Emit(first, json, source, sink);
        if (!json->IsObject())
            return Fail("expects an object with the fields of %s, not %s", node.Type(), Describe(*json).c_str());
        // Member names are checked before any child is emitted, so a misspelt field is an error
        // instead of a value without effect.
        for (auto member = json->MemberBegin(); member != json->MemberEnd(); ++member)
        {
            bool known = false;
            for (TypeTreeIterator child = first; !child.IsNull() && !known; child = child.Next())
                known = strcmp(child.Name(), member->name.GetString()) == 0;
            if (!known)
            {
                // Added to the path so that the message names the unknown member itself, as in
                // "stats.helth".
                Enter(member->name.GetString());
                return Fail("is not a field of %s", node.Type());
            }
        }
        // The stream follows the order of the tree, so the members of the JSON can come in any
        // order.
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
        {
            const auto member = json->FindMember(child.Name());
            // The old length restores the path after the child: "stats" grows to "stats.speed" and
            // is cut back to "stats".
            const size_t length = m_Path.size();
            Enter(child.Name());
            if (!Emit(child, member != json->MemberEnd() ? &member->value : nullptr, source, sink))
                return false;
            m_Path.resize(length);
        }
        return true;
    }

    // The registry of the objects held by SerializeReference fields, the last part of a script
    // object's stream, whose tree is only a template: its bytes are kept as they are.
    bool EmitRegistry(const rapidjson::Value* json, Source& source, Sink& sink)
    {
        if (json != nullptr)
            return Fail("is written from the objects of the SerializeReference fields");
        // Takes all bytes that are left, which is right only because the registry comes last.
        // Moving position to the end lets the final check in LayAuthoredValues pass. A zero source
        // has no registry bytes, so nothing is written.
        if (!source.zeros && source.position < source.size)
        {
            sink.Write(source.data + source.position, source.size - source.position);
            source.position = source.size;
        }
        return true;
    }

    bool EmitArray(const TypeTreeIterator& node, const rapidjson::Value* json, Source& source, Sink& sink)
    {
        // An array node has two children: the 4-byte count and one node that describes each
        // element.
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
        if (element.IsNull() || sizeNode.GetNode().m_ByteSize != 4)
            return Fail("has an array type %s without a size and an element", node.Type());
        int32_t count = 0;
        source.Read(&count, 4);
        if (count < 0)
            return Fail("has a default element count of %d", count);
        if (json == nullptr)
        {
            sink.Write(&count, 4);
            // The overrun test ends the loop early when a wrong count, say a million, meets a
            // short stream. The result is still true here; the overrun is reported at the end of
            // the walk.
            for (int32_t i = 0; i < count && !source.overrun; ++i)
                if (!Emit(element, nullptr, source, sink))
                    return false;
            return true;
        }

        // A char array takes a JSON string, and also a JSON array of integers through the general
        // case below.
        const bool characters = strcmp(element.Type(), "char") == 0 && element.Children().IsNull();
        if (json->IsString() && characters)
        {
            // The default text is read past, as its length differs from the authored one. With
            // default "abc" and authored "hi" the source moves 4 + 3 bytes while the sink gets 4 +
            // 2.
            for (int32_t i = 0; i < count && !source.overrun; ++i)
                if (!Skip(element, source))
                    return false;
            // The length is in bytes and no terminator is stored.
            const int32_t length = static_cast<int32_t>(json->GetStringLength());
            sink.Write(&length, 4);
            sink.Write(json->GetString(), static_cast<size_t>(length));
            return true;
        }
        if (!json->IsArray())
            return Fail("expects %s, not %s", characters ? "a string" : "an array", Describe(*json).c_str());
        // An authored array replaces the default one whole; elements are not merged by index.
        for (int32_t i = 0; i < count && !source.overrun; ++i)
            if (!Skip(element, source))
                return false;
        const int32_t authored = static_cast<int32_t>(json->Size());
        sink.Write(&authored, 4);
        // New elements have no default to fall back on, so fields they leave out become zero. With
        // the default [{"x": 1, "y": 2}] and the authored [{"x": 5}], y is 0 and not 2.
        Source zeros{nullptr, 0, 0, true, false};
        for (int32_t i = 0; i < authored; ++i)
        {
            const size_t length = m_Path.size();
            m_Path += FormatToString("[%d]", i);
            if (!Emit(element, &(*json)[static_cast<rapidjson::SizeType>(i)], zeros, sink))
                return false;
            m_Path.resize(length);
        }
        return true;
    }

    bool EmitReference(const TypeTreeIterator& node, const rapidjson::Value& json, Source& source, Sink& sink)
    {
        // Reads past the default reference through the node's own children, so the source moves by
        // what the tree says and not by the bytes written below.
        if (!Skip(node, source))
            return false;
        // Stays as it is for JSON null, which makes the reference empty.
        int32_t id = kInstanceIDNone;
        if (json.IsString())
        {
            core::string reason;
            // The reason is passed as an argument and not as the format, so a percent sign in it
            // does no harm.
            if (!m_Resolver.Resolve(json.GetString(), node.Type(), id, reason))
                return Fail("%s", reason.c_str());
        }
        else if (!json.IsNull())
            return Fail("expects the id of an object (a string) or null, not %s", Describe(json).c_str());
        // In memory a reference is the instance ID, then 8 bytes of 0.
        const int64_t unused = 0;
        sink.Write(&id, 4);
        sink.Write(&unused, 8);
        return true;
    }

    bool EmitValue(const TypeTreeIterator& node, const rapidjson::Value* json, Source& source, Sink& sink)
    {
        const TypeTreeNode& stored = node.GetNode();
        // The bound keeps the value within the 8 bytes of the buffer below.
        if (stored.m_ByteSize < 0 || stored.m_ByteSize > 8)
            return Fail("has a value of type %s with no fixed size", node.Type());
        uint8_t bytes[8];
        const size_t size = static_cast<size_t>(stored.m_ByteSize);
        // The default is read first even when it will be replaced, which moves the source on.
        // Encode then overwrites all of it, since the type it finds has exactly the node's size.
        source.Read(bytes, size);
        if (json != nullptr && !Encode(node, *json, bytes))
            return false;
        sink.Write(bytes, size);
        return true;
    }

    bool Encode(const TypeTreeIterator& node, const rapidjson::Value& json, uint8_t* out)
    {
        const TypeTreeNode& stored = node.GetNode();
        const ValueType* type = FindValueType(node.Type(), stored.m_ByteSize);
        if (type == nullptr)
            return Fail("is of type %s, whose values cannot be authored", node.Type());
        const size_t size = static_cast<size_t>(type->size);
        switch (type->kind)
        {
            case ValueKind::kBool:
                if (!json.IsBool())
                    return Fail("expects true or false, not %s", Describe(json).c_str());
                out[0] = json.GetBool() ? 1 : 0;
                return true;
            case ValueKind::kFloat:
            case ValueKind::kDouble:
            {
                if (!json.IsNumber())
                    return Fail("expects a number (%s), not %s", type->name, Describe(json).c_str());
                // Whole numbers are accepted too, so 3 is stored as 3.0.
                const double value = json.GetDouble();
                if (type->kind == ValueKind::kDouble)
                    memcpy(out, &value, 8);
                else
                {
                    // Tested before the cast, because converting a double beyond the range of
                    // float is undefined. 1e39 is refused, while 0.1 is just rounded to the
                    // nearest float.
                    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
                        return Fail("expects a number that fits a float, not %s", Describe(json).c_str());
                    const float narrowed = static_cast<float>(value);
                    memcpy(out, &narrowed, 4);
                }
                return true;
            }
            case ValueKind::kSigned:
            case ValueKind::kUnsigned: break;
        }
        // Integers, little-endian in their width; integers holding a boolean take true and false.
        const bool isSigned = type->kind == ValueKind::kSigned;
        const int32_t bits = type->size * 8;
        uint64_t raw;
        // Without the flag, true and false pass the two integer cases as well and end in the error
        // at the bottom.
        if (json.IsBool() && (stored.m_MetaFlag & kMetaIntegerAsBoolean) != 0)
            raw = json.GetBool() ? 1 : 0;
        else if (isSigned && json.IsInt64())
        {
            const int64_t value = json.GetInt64();
            // For 1 byte the limit is 127 and the lowest value -127 - 1 = -128. The 64-bit case
            // stands apart because shifting by 63 would overflow the signed type.
            const int64_t limit = bits == 64 ? INT64_MAX : (int64_t(1) << (bits - 1)) - 1;
            if (value > limit || value < -limit - 1)
                return IntegerOutOfRange(type, json);
            raw = static_cast<uint64_t>(value);
        }
        else if (!isSigned && json.IsUint64())
        {
            const uint64_t value = json.GetUint64();
            // For 2 bytes the largest value is 65535. At 64 bits each value fits, and a shift by
            // 64 would be undefined.
            if (bits < 64 && value > (uint64_t(1) << bits) - 1)
                return IntegerOutOfRange(type, json);
            raw = value;
        }
        else
            return IntegerOutOfRange(type, json);
        // Negative numbers come out in two's complement: -2 as an SInt16 is stored as FE FF. The
        // shifts give this order on a machine of either byte order.
        for (size_t i = 0; i < size; ++i)
            out[i] = static_cast<uint8_t>(raw >> (8 * i));
        return true;
    }

    // Also reached by values that are no integer of the right sign, such as 3.5, a string, or -1
    // for an unsigned type, so the message gives the allowed range and what was found.
    bool IntegerOutOfRange(const ValueType* type, const rapidjson::Value& json)
    {
        const int32_t bits = type->size * 8;
        if (type->kind == ValueKind::kSigned)
            return Fail("expects an integer from %" PRId64 " to %" PRId64 " (%s), not %s",
                        bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1)),
                        bits == 64 ? INT64_MAX : (int64_t(1) << (bits - 1)) - 1,
                        type->name,
                        Describe(json).c_str());
        return Fail("expects an integer from 0 to %" PRIu64 " (%s), not %s",
                    bits == 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1,
                    type->name,
                    Describe(json).c_str());
    }

    void Enter(const char* name)
    {
        if (!m_Path.empty())
            m_Path += ".";
        m_Path += name;
    }

    AuthoredReferenceResolver& m_Resolver;
    AuthoredValueError& m_Error;
    // Null when the caller does not take references; an authored value for such a field is then an
    // error.
    dynamic_array<AuthoredManagedReference>* m_ManagedReferences;
    core::string m_Path;
};
}

bool LayAuthoredValues(const TypeTree& tree, const uint8_t* defaults, size_t size, const rapidjson::Value& fields,
                       AuthoredReferenceResolver& resolver, dynamic_array<uint8_t>& out, AuthoredValueError& error,
                       dynamic_array<AuthoredManagedReference>* managedReferences)
{
    // Earlier content would shift the alignment, which counts from the start of out. After a
    // failure out holds only the part made so far.
    out.clear();
    Walker walker(resolver, error, managedReferences);
    Source source{defaults, size, 0, false, false};
    Sink sink{&out};
    if (!walker.Emit(tree.Root(), &fields, source, sink))
        return false;
    // The tree must describe the default stream exactly. Both tests are needed: an overrun leaves
    // position at size, so only the flag shows it, while unread bytes show only in the position.
    if (source.overrun || source.position != size)
    {
        // The mismatch concerns the whole object, so no field is named.
        error.field.clear();
        error.message = FormatToString("has a default stream of %zu bytes, which its type tree describes as %zu", size, source.position);
        return false;
    }
    return true;
}
