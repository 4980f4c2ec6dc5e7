/*
 * Builds the objects that SerializeReference fields hold from their authored JSON, and the type
 * tree that describes one such script object. SetAuthoredManagedReferences runs one
 * ManagedReferenceAuthor: SetFields asks Make for each object, Make constructs it and hands its
 * "fields" to AuthorFields, which lays the plain values through LayAuthoredValues and goes back to
 * SetFields for the references nested in them. That whole recursion shares one table of ids and
 * one list of pinned objects. ManagedReferenceInstanceTree reads an object's current state, so it
 * describes the authored objects only when it is called after they are set.
 */
#include "Tools/DataBuilder/Library/AuthoredManagedReferences.h"
#include <rapidjson/document.h>
#include <cstdio>
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/Library/TransferStreams.h"

namespace
{
const char kClassKey[] = "class";
const char kIDKey[] = "id";
const char kFieldsKey[] = "fields";
// The runtime's type code of one-dimensional arrays.
constexpr int32_t kArrayTypeCode = 29;

// Lives for one script object. Ids are looked up only among the objects this author has made, so
// two script objects can use the same id without meeting each other's objects.
class ManagedReferenceAuthor
{
public:
    ManagedReferenceAuthor(const MonoManager& manager, AuthoredReferenceResolver& resolver, AuthoredValueError& error)
        : m_Manager(manager)
        , m_Resolver(resolver)
        , m_Error(error)
        , m_Pinned(kMemTempAlloc)
    {
    }
    ~ManagedReferenceAuthor()
    {
        // The handles are released by hand once nothing uses the raw addresses any more. From then
        // on an object made here stays alive only through the fields that hold it.
        for (ManagedGCHandle& handle : m_Pinned)
            handle.Release();
    }
    // A copy would hold the same handles and release them a second time.
    ManagedReferenceAuthor(const ManagedReferenceAuthor&) = delete;
    ManagedReferenceAuthor& operator=(const ManagedReferenceAuthor&) = delete;

    // Stores in the order of references, which LayAuthoredValues fills in type tree order, not in
    // JSON order. That order decides which ids count as authored before. A failure stops at once
    // and undoes nothing: fields already stored keep their new objects.
    bool SetFields(ScriptingObjectPtr object, ScriptingClassPtr klass, const dynamic_array<AuthoredManagedReference>& references,
                   const core::string& prefix)
    {
        for (const AuthoredManagedReference& reference : references)
        {
            // The path is only for messages. With prefix "effects[1]" and field "next" it is
            // "effects[1].next"; the script object's own fields have an empty prefix and so no
            // leading dot.
            const core::string path = prefix.empty() ? reference.field : prefix + "." + reference.field;
            // The field name is the path the walk over the tree recorded. A reference inside a
            // nested value arrives as "stats.effect" or "items[0].effect", which names no field of
            // klass, so the lookup fails and the value is refused.
            ScriptingFieldPtr field = ScriptingClassGetField(klass, reference.field.c_str());
            if (field == nullptr)
                return Fail(path, "a SerializeReference field is authored only as a field of its own object, not inside a nested value");
            ScriptingTypePtr type = ScriptingFieldGetType(field);
            ScriptingClassPtr declared = ScriptingTypeGetClassOrElementClass(type);
            // This is a raw address inside the object, so the object must not move before the
            // store. Make pins the objects it creates; the outermost object is the caller's to
            // keep in place.
            ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
            if (!reference.isArray)
            {
                ScriptingObjectPtr value = nullptr;
                if (!Make(*reference.value, declared, path, value))
                    return false;
                // An authored null is stored as well, so it clears an object that the constructor
                // had put into the field.
                ScriptingStoreReference(slot, value);
                continue;
            }
            // Only arrays are made here; a list field would receive an object of another class.
            if (ScriptingTypeGetTypeCode(type) != kArrayTypeCode)
                return Fail(path, "holds a list of referenced objects, which is not authored; an array field is");
            // JSON null is refused here too: an array field is emptied with [], while null is a
            // value for its elements.
            if (!reference.value->IsArray())
                return Fail(path, "expects an array of referenced objects");
            const rapidjson::SizeType count = reference.value->Size();
            ScriptingArrayPtr array = ScriptingArrayNew(declared, sizeof(ScriptingObjectPtr), static_cast<int32_t>(count));
            if (array == nullptr)
                return Fail(path, "the array of referenced objects could not be made (out of memory)");
            // Pinned before the first element is made, because each Make allocates and may start a
            // collection while array is still used by address.
            Pin(reinterpret_cast<ScriptingObjectPtr>(array));
            // The array goes into the field before it is filled. When an element fails, the field
            // is left with the new array, its remaining elements null.
            ScriptingStoreReference(slot, reinterpret_cast<ScriptingObjectPtr>(array));
            for (rapidjson::SizeType i = 0; i < count; ++i)
            {
                ScriptingObjectPtr value = nullptr;
                // Elements are named by index in messages, so the third one of "effects" reports
                // as "effects[2]".
                if (!Make((*reference.value)[i], declared, FormatToString("%s[%u]", path.c_str(), i), value))
                    return false;
                ScriptingArraySetObjectElement(array, static_cast<int32_t>(i), value);
            }
        }
        return true;
    }

private:
    bool Fail(const core::string& field, const core::string& message)
    {
        m_Error.field = field;
        m_Error.message = message;
        return false;
    }

    // Every object made here is pinned until the author is done: the collector moves unpinned
    // objects, and the author holds their addresses.
    void Pin(ScriptingObjectPtr object) { m_Pinned.emplace_back().AcquireStrong(object); }

    // The class of a listed assembly with the name ("Namespace.Class"), or null.
    ScriptingClassPtr FindListedClass(const char* name) const
    {
        // The split is at the last dot: "Game.Effects.Burn" gives the namespace "Game.Effects" and
        // the class "Burn", and a plain "Burn" is looked up in the empty namespace. Assemblies are
        // searched in the manager's order and the first match wins, so a later class of the same
        // full name is not reached.
        const char* dot = strrchr(name, '.');
        const core::string nameSpace = dot != nullptr ? core::string(name, size_t(dot - name), kMemTempAlloc) : core::string(kMemTempAlloc);
        for (int32_t assembly = 0; assembly < m_Manager.GetAssemblyCount(); ++assembly)
            if (ScriptingImagePtr image = m_Manager.GetAssemblyImage(assembly))
                if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace.c_str(), dot != nullptr ? dot + 1 : name))
                    return klass;
        return nullptr;
    }

    // The object the authored value describes, into out (null for null).
    bool Make(const rapidjson::Value& json, ScriptingClassPtr declared, const core::string& path, ScriptingObjectPtr& out)
    {
        // Set first, so out is null on each early return as well as for an authored null.
        out = nullptr;
        if (json.IsNull())
            return true;
        if (json.IsString())
        {
            const auto found = m_ByID.find(core::string(json.GetString()));
            if (found == m_ByID.end())
                return Fail(path, FormatToString("no referenced object authored before has the id '%s'", json.GetString()));
            // The object was checked against the field that first held it. This field may declare
            // another type, so the check is made again with the object's real class.
            if (!ScriptingClassIsSubclassOf(ScriptingObjectGetClass(found->second), declared))
                return Fail(path, FormatToString("'%s' is no %s, which the field holds", json.GetString(), ScriptingClassGetName(declared)));
            out = found->second;
            return true;
        }
        const auto className = json.IsObject() ? json.FindMember(kClassKey) : json.MemberEnd();
        if (!json.IsObject() || className == json.MemberEnd() || !className->value.IsString())
            return Fail(path, "expects null, the id of a referenced object, or an object with its \"class\", optional \"id\" and \"fields\"");
        // Unknown keys are errors, so a misspelt "field" is reported instead of leaving the object
        // silently at its defaults.
        for (auto member = json.MemberBegin(); member != json.MemberEnd(); ++member)
        {
            const char* key = member->name.GetString();
            if (strcmp(key, kClassKey) != 0 && strcmp(key, kIDKey) != 0 && strcmp(key, kFieldsKey) != 0)
                return Fail(path + "." + key, "is not a part of a referenced object (\"class\", \"id\", \"fields\")");
        }
        const char* name = className->value.GetString();
        ScriptingClassPtr klass = FindListedClass(name);
        if (klass == nullptr)
            return Fail(path, FormatToString("no class of the listed assemblies is named %s", name));
        // Both class checks come before the construction, so no constructor runs for a class the
        // field could not hold.
        if (!IsSerializableClass(klass, true))
            return Fail(path,
                        FormatToString(
                            "%s is no class a SerializeReference field can hold: it must be serializable, no engine object and not generic", name));
        if (!ScriptingClassIsSubclassOf(klass, declared))
            return Fail(path, FormatToString("%s is no %s, which the field holds", name, ScriptingClassGetName(declared)));
        // A constructor can throw after the object was allocated, so a non-null object alone does
        // not mean success.
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass, &exception);
        if (object == nullptr || exception != nullptr)
            return Fail(path, FormatToString("the constructor of %s failed", name));
        // Pinned before anything else is allocated: m_ByID, out and the steps below all keep the
        // bare address.
        Pin(object);
        const auto id = json.FindMember(kIDKey);
        // The id is registered before the fields are authored, so an object can refer to itself:
        // {"class": "Node", "id": "a", "fields": {"next": "a"}} makes a cycle. The emplace fails
        // on a repeated id, and the string test stands before it because GetString needs a string.
        if (id != json.MemberEnd() && (!id->value.IsString() || !m_ByID.emplace(core::string(id->value.GetString()), object).second))
            return Fail(path + "." + kIDKey, "a referenced object's id is a string that no other referenced object of the script object has");
        out = object;
        const auto fields = json.FindMember(kFieldsKey);
        // Without "fields" the object keeps what its constructor set.
        return fields == json.MemberEnd() || AuthorFields(object, klass, fields->value, path);
    }

    // The authored fields over the object's defaults, through the tree of its class.
    bool AuthorFields(ScriptingObjectPtr object, ScriptingClassPtr klass, const rapidjson::Value& fields, const core::string& path)
    {
        if (!fields.IsObject())
            return Fail(path + "." + kFieldsKey, "the fields are a JSON object");
        // The tree is generated from the object's own class, not from the field's declared type,
        // so fields that a derived class adds can be authored too.
        TypeTree tree(kMemTempAlloc);
        {
            TypeTreeGenerator generator(tree, kSerializedFileTransfer);
            generator.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, kNoTransferFlags);
            TransferManagedObject(generator, object, klass);
            generator.EndTransfer();
        }
        // The values make a round trip: the fresh object is written as the default stream, the
        // authored values are laid over it, and the result is read back into the same object. A
        // field the JSON leaves out therefore keeps its constructor value.
        dynamic_array<uint8_t> defaults(kMemTempAlloc);
        dynamic_array<uint8_t> authored(kMemTempAlloc);
        WriteStreamWith(
            kNoTransferInstructionFlags, defaults, [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, klass); });
        dynamic_array<AuthoredManagedReference> references(kMemTempAlloc);
        // References found on the way are only collected, as pointers into the JSON, so the
        // document must stay alive and unchanged until SetFields below has used them.
        if (!LayAuthoredValues(tree, defaults.data(), defaults.size(), fields, m_Resolver, authored, m_Error, &references))
        {
            // The inner path is relative to this object: "power" inside "effects[1]" becomes
            // "effects[1].power". It is empty when the default stream as a whole did not fit the
            // tree, and then the object's own path is enough.
            m_Error.field = m_Error.field.empty() ? path : path + "." + m_Error.field;
            return false;
        }
        const size_t taken =
            ReadStreamWith(authored, kMemTempAlloc, [&](BinaryReadTransfer& transfer) { TransferManagedObject(transfer, object, klass); });
        // Bytes left over mean that the class reads its data differently from the tree the values
        // were laid by, so the fields just read cannot be relied on.
        if (taken != authored.size())
            return Fail(path, FormatToString("the class read %zu of the %zu bytes of its authored values", taken, authored.size()));
        // Last, because the stream just read still carries the defaults of the SerializeReference
        // fields; reading it after this step would put them back over the authored objects.
        return SetFields(object, klass, references, path);
    }

    const MonoManager& m_Manager;
    AuthoredReferenceResolver& m_Resolver;
    AuthoredValueError& m_Error;
    dynamic_array<ManagedGCHandle> m_Pinned;
    // Holds plain addresses, which stay right only because each object in it is also in m_Pinned.
    std::map<core::string, ScriptingObjectPtr> m_ByID;
};

bool IsRegistry(const TypeTreeNode& node)
{
    return (node.m_NodeFlags & TypeTreeNode::kNodeIsManagedReferenceRegistry) != 0;
}

// Appends a copy of the node at index of source below parent of target (named name when given),
// then, unless only the node is wanted, its descendants apart from registries. The copy's index.
int32_t CopyNodes(const TypeTree& source, int32_t index, TypeTreeData& target, int32_t parent, const char* name, bool withDescendants)
{
    const TypeTreeIterator from(&source, &source.GetData(), index);
    const int32_t copy = TypeTree::AddChildNode(target, parent);
    // Size and flags come over with the whole node. Depth and index belong to the place in the
    // target, and the name offsets point into each tree's own strings, so these four are set anew.
    TypeTreeNode node = from.GetNode();
    node.m_Depth = target.m_Nodes[copy].m_Depth;
    node.m_Index = copy;
    node.m_TypeNameOffset = TypeTree::FindOrAddString(target, from.Type());
    node.m_FieldNameOffset = TypeTree::FindOrAddString(target, name != nullptr ? name : from.Name());
    // Written back by index after the strings are added. The node must be complete before its
    // children are, since their depth follows from it.
    target.m_Nodes[copy] = node;
    // Children are copied depth first, so each node is followed by its whole subtree before its
    // next sibling. The registry test is applied to children only, which lets a caller copy a
    // registry node itself.
    if (withDescendants)
        for (TypeTreeIterator child = from.Children(); !child.IsNull(); child = child.Next())
            if (!IsRegistry(child.GetNode()))
                CopyNodes(source, child.GetNodeIndex(), target, copy, nullptr, true);
    return copy;
}

// One stored entry of the registry after the template: its "type" as the template's, its "data"
// holding the fields of the slot's object (none for an empty slot or the end entry).
void AppendRegistryEntry(const TypeTree& classTree, int32_t templateIndex, const char* name, ScriptingObjectPtr object, TypeTreeData& target,
                         int32_t registry)
{
    const TypeTreeIterator entry(&classTree, &classTree.GetData(), templateIndex);
    const int32_t copy = CopyNodes(classTree, templateIndex, target, registry, name, false);
    for (TypeTreeIterator part = entry.Children(); !part.IsNull(); part = part.Next())
    {
        const bool isData = strcmp(part.Name(), kReferencedDataName) == 0;
        // The data part is copied without its children, because what belongs below it depends on
        // the object in the slot. The other parts are the same for each entry and are copied
        // whole.
        const int32_t partCopy = CopyNodes(classTree, part.GetNodeIndex(), target, copy, nullptr, !isData);
        if (!isData || object == nullptr)
            continue;
        ScriptingClassPtr klass = ScriptingObjectGetClass(object);
        // Generated anew for each slot, as two slots can hold objects of different classes.
        TypeTree fields(kMemTempAlloc);
        {
            TypeTreeGenerator generator(fields, kSerializedFileTransfer);
            generator.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, kNoTransferFlags);
            TransferManagedObject(generator, object, klass);
            generator.EndTransfer();
        }
        // An object with SerializeReference fields of its own can bring a registry in its tree. It
        // is left out, so the entries stand only in the script object's registry.
        for (TypeTreeIterator field = fields.Root().Children(); !field.IsNull(); field = field.Next())
            if (!IsRegistry(field.GetNode()))
                CopyNodes(fields, field.GetNodeIndex(), target, partCopy, nullptr, true);
        // The template's data holds nothing; this one holds the fields.
        target.m_Nodes[partCopy].m_ByteSize = fields.Root().GetNode().m_ByteSize;
    }
}
}

bool SetAuthoredManagedReferences(const MonoManager& manager, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                  const dynamic_array<AuthoredManagedReference>& references, AuthoredReferenceResolver& resolver,
                                  AuthoredValueError& error)
{
    // The author ends with this call, and with it the ids and the pins, so a later call cannot
    // refer to objects made in this one.
    ManagedReferenceAuthor author(manager, resolver, error);
    return author.SetFields(object, klass, references, core::string());
}

// Expects out to have its root node already, as node 0 is overwritten and the rest is appended
// below it.
bool ManagedReferenceInstanceTree(const TypeTree& classTree, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache,
                                  TypeTree& out)
{
    int32_t registryIndex = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(classTree.GetNodeCount()) && registryIndex < 0; ++i)
        if (IsRegistry(classTree.GetNode(i)))
            registryIndex = i;
    const TypeTreeIterator registryNode(&classTree, &classTree.GetData(), registryIndex);
    // A registry without children counts as none, since its first child is the template for the
    // entries. Nothing has been written to out at this point.
    if (registryIndex < 0 || registryNode.Children().IsNull())
        return false;
    // The slots as the object's write fills them.
    ManagedReferencesRegistry slots;
    // The bytes are thrown away. The write is done for its side effect: it registers each
    // referenced object in slots, with the ids a stored stream of this object uses.
    dynamic_array<uint8_t> unused(kMemTempAlloc);
    WriteStreamWith(
        kNoTransferInstructionFlags, unused, [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, instance, klass, cache, &slots); });

    TypeTreeData& target = out.GetData();
    const TypeTreeIterator root = classTree.Root();
    TypeTreeNode rootNode = root.GetNode();
    rootNode.m_TypeNameOffset = TypeTree::FindOrAddString(target, root.Type());
    rootNode.m_FieldNameOffset = TypeTree::FindOrAddString(target, root.Name());
    target.m_Nodes[0] = rootNode;
    for (TypeTreeIterator field = root.Children(); !field.IsNull(); field = field.Next())
    {
        // Fields keep the class's order, and the registry is expanded at the place where the
        // class's tree has it.
        if (!IsRegistry(field.GetNode()))
        {
            CopyNodes(classTree, field.GetNodeIndex(), target, 0, nullptr, true);
            continue;
        }
        const int32_t registry = CopyNodes(classTree, field.GetNodeIndex(), target, 0, nullptr, false);
        const int32_t templateIndex = field.Children().GetNodeIndex();
        for (int32_t id = 0; id < slots.GetSlotCount(); ++id)
        {
            char name[16];
            // Eight digits and the terminator take 9 of the 16 characters; id 10 gives "0000000A".
            // Empty slots get an entry as well, so the names follow the ids without gaps.
            std::snprintf(name, sizeof(name), "%08X", static_cast<uint32_t>(id));
            AppendRegistryEntry(classTree, templateIndex, name, slots.GetSlot(id), target, registry);
        }
        // The marker comes after the last slot and has the template's shape with empty data.
        AppendRegistryEntry(classTree, templateIndex, kEndOfObjectListMarkerName, nullptr, target, registry);
    }
    return true;
}
