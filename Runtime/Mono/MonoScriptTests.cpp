// Script assets: their stored form, the class and shared cache they resolve, script assets made
// for classes, and finding scripts by name.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
// Keeps the scripts a test makes so that TearDown can destroy them and let go of their class
// caches before the next test. A test that destroys a script itself must also take it out of
// m_Scripts, or it would be destroyed twice.
class MonoScriptTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
    }

    // This names the class but does not resolve it, so each test chooses the step that does: a
    // rebuild, an awake or a reload.
    MonoScript& Make(const char* className, const char* nameSpace = "ScriptingTests", const char* assembly = "ScriptingRuntimeTests.dll")
    {
        MonoScript& script = ProduceObject<MonoScript>();
        script.SetClass(core::string(className), core::string(nameSpace), core::string(assembly));
        m_Scripts.push_back(&script);
        return script;
    }

    std::vector<MonoScript*> m_Scripts;
};

TEST_F(MonoScriptTest, AllSixFieldsAreWrittenDescribedAndReadBack)
{
    MonoScript& stored = Make("PlainStart", "ScriptingTests", "ScriptingRuntimeTests");
    stored.SetName("Plain");
    stored.SetExecutionOrder(-12);
    // Set so that its absence can be proved: the field walk must end without it, and both copies
    // must read back an empty text.
    stored.SetScriptText(core::string("never stored"));
    serialize_test::StoredForm form = serialize_test::StoreObject(stored);

    const char* const fields[] = {"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace", "m_AssemblyName"};
    TypeTreeIterator field = form.tree.Root().Children();
    for (const char* name : fields)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(name, field.Name());
        const uint32_t flags = field.GetNode().m_MetaFlag & uint32_t(MonoScript::kFieldMetaFlags);
        // m_Name is the one field expected to carry none of these flags; the other five must have
        // all of them.
        EXPECT_EQ(strcmp(name, "m_Name") != 0 ? uint32_t(MonoScript::kFieldMetaFlags) : 0u, flags) << name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull()) << "the text is not stored";
    EXPECT_EQ(5, form.tree.Root().GetNode().m_Version);
    EXPECT_STREQ("Hash128", serialize_test::Find(form.tree, {"m_PropertiesHash"}).Type());
    EXPECT_STREQ("UInt8", serialize_test::Find(form.tree, {"m_PropertiesHash", "bytes[15]"}).Type());

    // Name, order, sixteen hash bytes and three strings padded to four.
    std::vector<uint8_t> expected;
    // Writes a length, the characters and zeros up to a multiple of four. "Plain" takes 4 + 5 = 9
    // bytes and is padded to 12. Rounding the size of the whole buffer works because the earlier
    // parts also end on such a multiple.
    const auto appendString = [&](const std::string& text) {
        serialize_test::AppendInt32(expected, int32_t(text.size()));
        expected.insert(expected.end(), text.begin(), text.end());
        expected.resize((expected.size() + 3) & ~size_t(3), 0);
    };
    appendString("Plain");
    serialize_test::AppendInt32(expected, -12);
    // The test sets no properties hash, so sixteen zero bytes are expected. All parts together
    // make 12 + 4 + 16 + 16 + 20 + 28 = 96 bytes.
    expected.resize(expected.size() + 16, 0);
    appendString("PlainStart");
    appendString("ScriptingTests");
    appendString("ScriptingRuntimeTests");
    EXPECT_EQ(expected, form.bytes);

    MonoScript& binary = Make("", "", "");
    // The reader must consume exactly as many bytes as were stored; a smaller or larger count
    // would shift whatever follows the object.
    EXPECT_EQ(form.bytes.size(), serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary.VirtualRedirectTransfer(t); }));
    MonoScript& tolerant = Make("", "", "");
    serialize_test::ReadObjectTolerantly(form, tolerant);
    // The direct and the tolerant reader must give the same result, so both copies go through the
    // same expectations.
    for (MonoScript* copy : {&binary, &tolerant})
    {
        EXPECT_STREQ("Plain", copy->GetName());
        EXPECT_EQ(-12, copy->GetExecutionOrder());
        EXPECT_EQ("PlainStart", std::string(copy->GetScriptClassName().c_str()));
        EXPECT_EQ("ScriptingTests", std::string(copy->GetNamespace().c_str()));
        EXPECT_EQ("ScriptingRuntimeTests", std::string(copy->GetAssemblyName().c_str()));
        EXPECT_EQ("", std::string(copy->GetScriptText().c_str()));
    }
}

TEST_F(MonoScriptTest, ScriptsOfOneClassShareItsCacheUntilTheLastGoes)
{
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr klass = TestClass("PlainStart");
    // Found by the assembly's bare name; the order of a script is the cache's.
    MonoScript& first = Make("PlainStart", "ScriptingTests", "ScriptingRuntimeTests");
    first.SetExecutionOrder(12);
    // Names the assembly with its extension while the first script leaves it out; both spellings
    // must lead to the same class and cache.
    MonoScript& second = Make("PlainStart");
    EXPECT_EQ(kScriptKindUninitialized, first.GetScriptKind());
    first.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    second.Rebuild();

    ASSERT_NE(nullptr, first.GetScriptCache());
    EXPECT_EQ(first.GetScriptCache(), second.GetScriptCache());
    EXPECT_EQ(klass, first.GetScriptClass());
    EXPECT_EQ(kScriptKindBehaviour, first.GetScriptKind());
    // The second script sets no order of its own, and resolving it must not reset the 12 that the
    // first one gave the shared cache.
    EXPECT_EQ(12, first.GetScriptCache()->executionOrder);
    EXPECT_EQ(first.GetScriptCache(), manager.FindScriptCache(klass));

    DestroySingleObject(&first);
    // Taken out of the list because TearDown would otherwise destroy it again.
    m_Scripts.erase(m_Scripts.begin());
    // The second script still holds the cache, so the registry must go on finding it.
    EXPECT_EQ(second.GetScriptCache(), manager.FindScriptCache(klass));
    DestroySingleObject(&second);
    m_Scripts.clear();
    EXPECT_EQ(nullptr, manager.FindScriptCache(klass)) << "a cache held only by the registry is freed";
}

TEST_F(MonoScriptTest, OnlyTheAwakeModesWithoutTheFileBitRebuild)
{
    struct Case
    {
        AwakeFromLoadMode mode;
        bool rebuilds;
    };
    // Each mode gets a fresh script, since a cache resolved under one mode would hide that the
    // next does not rebuild.
    for (const Case& c : {Case{kAwakeFromLoadReadFromFile, false}, Case{kAwakeFromLoadDefault, true}, Case{kAwakeFromLoadActivated, true}})
    {
        MonoScript& script = Make("PlainStart");
        script.AwakeFromLoad(c.mode);
        EXPECT_EQ(c.rebuilds, script.GetScriptCache() != nullptr) << c.mode;
    }
    MonoScript& read = Make("PlainStart");
    // A script read from a file is resolved by this call instead of by its awake.
    read.DidReloadFromFile();
    EXPECT_EQ(TestClass("PlainStart"), read.GetScriptClass());
}

TEST_F(MonoScriptTest, AnUnresolvedClassGivesTheCacheOfNoClass)
{
    // An empty name and an unknown one must end the same way: a cache exists, but its class is
    // null.
    for (const char* name : {"", "NoSuchScript"})
    {
        MonoScript& script = Make(name);
        script.Rebuild();
        ASSERT_NE(nullptr, script.GetScriptCache()) << name;
        EXPECT_EQ(kScriptKindNoClass, script.GetScriptKind()) << name;
        EXPECT_EQ(nullptr, script.GetScriptClass()) << name;
    }
    // Both scripts resolve to the null class and so to one registry key. The first is still alive
    // when the second is rebuilt, which keeps the cache there to be shared.
    EXPECT_EQ(m_Scripts[0]->GetScriptCache(), m_Scripts[1]->GetScriptCache());
}

TEST_F(MonoScriptTest, AScriptMadeForANestedClassNamesItsPathAndIsListed)
{
    // Nested classes are addressed by a path with slashes; the script made from the class must
    // give back the same path.
    ScriptingClassPtr inner = LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle/Inner");
    ASSERT_NE(nullptr, inner);
    MonoScript* script = CreateMonoScriptForClass(inner);
    ASSERT_NE(nullptr, script);
    m_Scripts.push_back(script);

    EXPECT_EQ("Outer/Middle/Inner", std::string(script->GetScriptClassName().c_str()));
    EXPECT_EQ("ScriptingTests", std::string(script->GetNamespace().c_str()));
    // The stored assembly name comes without the .dll extension.
    EXPECT_EQ("ScriptingRuntimeTests", std::string(script->GetAssemblyName().c_str()));
    EXPECT_EQ("ScriptingTests.Outer/Middle/Inner", std::string(script->GetFullClassName().c_str()));
    EXPECT_EQ("ScriptingTests.Outer/Middle/Inner", std::string(GetScriptFullClassName(inner).c_str()));
    EXPECT_EQ(inner, script->GetScriptClass());
    // Inner derives from neither script base, yet a script asset can be made for it: the kind
    // tells that it cannot run.
    EXPECT_EQ(kScriptKindNotDerived, script->GetScriptKind());

    const dynamic_array<PPtr<MonoScript>>& listed = GetMonoManager().GetScripts();
    EXPECT_EQ(1, std::count(listed.begin(), listed.end(), PPtr<MonoScript>(script)));
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.GetInstanceID() < b.GetInstanceID(); }));
    // The script is already listed, so adding it again must leave a single entry.
    GetMonoManager().AddScript(script->GetInstanceID());
    EXPECT_EQ(1, std::count(listed.begin(), listed.end(), PPtr<MonoScript>(script)));
}

TEST_F(MonoScriptTest, ScriptsAreFoundByClassNameOrByNamespaceAndClassName)
{
    MonoScript& gone = Make("Player", "");
    // The ID is taken while the object still exists. It later stands first in the list with the
    // same class name as global, so the search has to pass over an entry whose script is gone.
    const InstanceID goneID = gone.GetInstanceID();
    DestroySingleObject(&gone);
    m_Scripts.clear();
    MonoScript& global = Make("Player", "");
    MonoScript& game = Make("Player", "Game");
    MonoScript& enemy = Make("Enemy", "Game.AI");
    dynamic_array<PPtr<MonoScript>> list(kMemTempAlloc);
    for (InstanceID id : {goneID, global.GetInstanceID(), game.GetInstanceID(), enemy.GetInstanceID()})
        list.push_back(PPtr<MonoScript>(id));

    struct Case
    {
        const char* name;
        MonoScript* found;
    };
    // A bare class name matches in any namespace and the first in the list wins, so "Player" gives
    // global and not game. With a namespace the whole of it must match: "AI.Enemy" fails against
    // "Game.AI". ".Player" asks for the empty namespace, and "Game." has no class name to match.
    const Case cases[] = {
        {"Player", &global},
        {"Game.Player", &game},
        {"Enemy", &enemy},
        {"Game.AI.Enemy", &enemy},
        {"AI.Enemy", nullptr},
        {".Player", &global},
        {"Game.", nullptr},
        {"Missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, FindMonoScriptByName(list, c.name)) << c.name;
    EXPECT_EQ("Game.AI.Enemy", std::string(enemy.GetFullClassName().c_str()));
    EXPECT_EQ("Player", std::string(global.GetFullClassName().c_str()));
}
}
