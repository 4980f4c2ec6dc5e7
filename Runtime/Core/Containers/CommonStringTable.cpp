/*
 * Lays out the common names in one constant block and maps text to its address there. Named
 * pointers such as kCommonString.Array are found at compile time by walking the block, while the
 * hash table is filled at run time by the constructor with the same walk. Both lookups return a
 * pointer into the block itself or null, so equal common names can afterwards be compared by
 * address. The table is not changed once its constructor has run.
 */
#include "Runtime/Core/Containers/CommonStringTable.h"
#include <cstring>
#include "Runtime/Utilities/RuntimeStatic.h"

// The names back to back, each followed by a 0 byte; the literal's own terminator is the final
// empty string. Constant, so that the pointers below can be found at compile time.
// clang-format off
constexpr char kCommonStringBuffer[1153] =
    "AABB" "\0" "AnimationClip" "\0" "AnimationCurve" "\0" "AnimationState" "\0" "Array" "\0" "Base" "\0"
    "BitField" "\0" "bitset" "\0" "bool" "\0" "char" "\0" "ColorRGBA" "\0" "Component" "\0" "data" "\0" "deque" "\0"
    "double" "\0" "dynamic_array" "\0" "FastPropertyName" "\0" "first" "\0" "float" "\0" "Font" "\0"
    "GameObject" "\0" "Generic Mono" "\0" "GradientNEW" "\0" "GUID" "\0" "GUIStyle" "\0" "int" "\0" "list" "\0"
    "long long" "\0" "map" "\0" "Matrix4x4f" "\0" "MdFour" "\0" "MonoBehaviour" "\0" "MonoScript" "\0"
    "m_ByteSize" "\0" "m_Curve" "\0" "m_EditorClassIdentifier" "\0" "m_EditorHideFlags" "\0" "m_Enabled" "\0"
    "m_ExtensionPtr" "\0" "m_GameObject" "\0" "m_Index" "\0" "m_IsArray" "\0" "m_IsStatic" "\0" "m_MetaFlag" "\0"
    "m_Name" "\0" "m_ObjectHideFlags" "\0" "m_PrefabInternal" "\0" "m_PrefabParentObject" "\0" "m_Script" "\0"
    "m_StaticEditorFlags" "\0" "m_Type" "\0" "m_Version" "\0" "Object" "\0" "pair" "\0" "PPtr<Component>" "\0"
    "PPtr<GameObject>" "\0" "PPtr<Material>" "\0" "PPtr<MonoBehaviour>" "\0" "PPtr<MonoScript>" "\0"
    "PPtr<Object>" "\0" "PPtr<Prefab>" "\0" "PPtr<Sprite>" "\0" "PPtr<TextAsset>" "\0" "PPtr<Texture>" "\0"
    "PPtr<Texture2D>" "\0" "PPtr<Transform>" "\0" "Prefab" "\0" "Quaternionf" "\0" "Rectf" "\0" "RectInt" "\0"
    "RectOffset" "\0" "second" "\0" "set" "\0" "short" "\0" "size" "\0" "SInt16" "\0" "SInt32" "\0" "SInt64" "\0"
    "SInt8" "\0" "staticvector" "\0" "string" "\0" "TextAsset" "\0" "TextMesh" "\0" "Texture" "\0" "Texture2D" "\0"
    "Transform" "\0" "TypelessData" "\0" "UInt16" "\0" "UInt32" "\0" "UInt64" "\0" "UInt8" "\0" "unsigned int" "\0"
    "unsigned long long" "\0" "unsigned short" "\0" "vector" "\0" "Vector2f" "\0" "Vector3f" "\0" "Vector4f" "\0"
    "m_ScriptingClassIdentifier" "\0" "Gradient" "\0" "Type*" "\0" "int2_storage" "\0" "int3_storage" "\0"
    "BoundsInt" "\0" "m_CorrespondingSourceObject" "\0" "m_PrefabInstance" "\0" "m_PrefabAsset" "\0";
// clang-format on
static_assert(sizeof(kCommonStringBuffer) == 1153, "the common string buffer is 1,153 bytes");

namespace
{
// Runs until both strings have ended, so a string that ends first is compared as 0 against the
// other's next character and fails: "int" against "int2_storage" stops at 0 versus '2'.
constexpr bool EqualText(const char* a, const char* b)
{
    for (; *a != 0 || *b != 0; ++a, ++b)
        if (*a != *b)
            return false;
    return true;
}

// Gives null, not a compile error, for a name that the block does not hold.
constexpr const char* CommonAddress(const char* name)
{
    for (const char* p = kCommonStringBuffer; p < kCommonStringBuffer + sizeof(kCommonStringBuffer);)
    {
        if (EqualText(p, name))
            return p;
        // Stops on the terminator, and the extra step below moves to the next name. From the final
        // empty string at offset 1152 that step reaches 1153, which ends the loop.
        while (*p != 0)
            ++p;
        ++p;
    }
    return nullptr;
}

// FNV-1a over the first length bytes.
uint32_t HashChars(const char* chars, size_t length)
{
    uint32_t hash = 0x811c9dc5u;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the hash. A length of 0 leaves the starting value.
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(chars[i])) * 16777619u;
    return hash;
}

RuntimeStatic<CommonStringTable> s_CommonStringTable(kMemString, 16, nullptr, nullptr, true, -1);
}

// The initialisers are matched by position, and every field has the same type, so an entry out of
// step with CommonStringPointers would compile and give the wrong name. constinit guarantees that
// the pointers are set before any dynamic initialisation runs.
constinit const CommonStringPointers kCommonString = {
    kCommonStringBuffer,           kCommonStringBuffer + sizeof(kCommonStringBuffer),
    CommonAddress("Array"),        CommonAddress("bool"),
    CommonAddress("char"),         CommonAddress("ColorRGBA"),
    CommonAddress("double"),       CommonAddress("first"),
    CommonAddress("float"),        CommonAddress("int"),
    CommonAddress("map"),          CommonAddress("pair"),
    CommonAddress("PPtr<Object>"), CommonAddress("Quaternionf"),
    CommonAddress("Rectf"),        CommonAddress("RectInt"),
    CommonAddress("second"),       CommonAddress("set"),
    CommonAddress("SInt16"),       CommonAddress("SInt32"),
    CommonAddress("SInt64"),       CommonAddress("SInt8"),
    CommonAddress("staticvector"), CommonAddress("string"),
    CommonAddress("UInt16"),       CommonAddress("UInt32"),
    CommonAddress("UInt64"),       CommonAddress("UInt8"),
    CommonAddress("unsigned int"), CommonAddress("vector"),
    CommonAddress("Vector2f"),     CommonAddress("Vector3f"),
    CommonAddress("Vector4f"),
};

CommonStringTable::CommonStringTable(MemLabelId label)
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(label);
    const char* end = kCommonStringBuffer + sizeof(kCommonStringBuffer);
    // Each step skips a name and its terminator: "AABB" at 0 leads to 5, and "Array" is reached at
    // 49. The empty string at 1152 is entered too, which makes 108 entries.
    for (const char* text = kCommonStringBuffer; text < end; text += strlen(text) + 1)
    {
        const uint32_t hash = HashChars(text, strlen(text));
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, text});
    }
    // Nothing is added after this point, so spare capacity is given back.
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

CommonStringTable& CommonStringTable::Get()
{
    return *s_CommonStringTable.Get();
}

const char* CommonStringTable::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // An address test replaces hashing here. It accepts any position in the block, so a pointer to
    // the "Name" inside "m_Name" comes back unchanged although "Name" has no entry of its own.
    if (IsCommonString(text))
        return text;
    return Find(text, strlen(text));
}

const char* CommonStringTable::Find(const char* chars, size_t length) const
{
    if (chars == nullptr)
        return nullptr;
    // The terminator check rejects a mere prefix: the first 3 characters of the block's
    // "int2_storage" go on to the hash lookup and find "int". chars[length] is read only for
    // pointers into the block, since other callers need not supply a terminator.
    if (IsCommonString(chars) && chars[length] == 0)
        return chars;
    const uint32_t hash = HashChars(chars, length);
    // The hash rejects most entries cheaply. The length test comes before memcmp so that the
    // comparison stays inside the entry's text and only whole names match.
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
        if (entry.hash == hash && strlen(entry.text) == length && memcmp(entry.text, chars, length) == 0)
            return entry.text;
    return nullptr;
}
