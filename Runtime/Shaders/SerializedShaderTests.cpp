// The stored shader: its records through the transfer kinds (and older stored versions), the
// per-platform program blocks, the blob entries, the runtime form built from them, the parameter
// lists, pass names and light modes, and the script mapper.
#include <gtest/gtest.h>
#include <lz4.h>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderConstruction.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
using serialize_test::ReadBytes;
using serialize_test::WriteBytes;

std::vector<uint8_t> Bytes(const char* text)
{
    // The terminating zero is not part of the result, which matters where whole blobs are
    // compared.
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// The caller owns the shader; most tests hand it to a ShaderPtr at once.
Shader* MakeShader()
{
    return static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
}

struct ShaderDeleter
{
    // Engine objects made by Object::Produce are ended with DestroySingleObject, so the default
    // delete of unique_ptr must not be used.
    void operator()(Shader* shader) const { DestroySingleObject(shader); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

struct ImplDeleter
{
    // The label is the one shaders are allocated under in these tests.
    void operator()(ShaderImpl* impl) const { VZ_DELETE(impl, kMemShader); }
};
typedef std::unique_ptr<ShaderImpl, ImplDeleter> ImplPtr;

// Goes through the shader's virtual transfer, so the steps around its members run too. Writing
// changes the shader: the name tables of its passes are refilled, which is why the parameter is
// not const.
std::vector<uint8_t> WriteShader(Shader& shader)
{
    return WriteBytes([&](BinaryWriteTransfer& t) { shader.VirtualRedirectTransfer(t); });
}

// Reads into an existing shader. Tests that fill the shader beforehand can see what a read
// replaces and what it leaves.
void ReadShader(Shader& shader, const std::vector<uint8_t>& bytes)
{
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { shader.VirtualRedirectTransfer(t); });
}

// A real device of a renderer for the test, and the caps the GLSL checks read, restored afterwards.
class ShaderDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global and outlive the test, so the old mask is kept for TearDown. Only
        // GLES3 programs count as supported meanwhile.
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
    }
    void TearDown() override
    {
        // The device is a member and dies with the fixture right after this, so the global pointer
        // must be cleared first.
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }
    void UseRenderer(GfxDeviceRenderer renderer)
    {
        // The renderer is set before the device is installed. Tests call this before reading a
        // shader, since the device decides which platform block is taken.
        m_Device.SetRenderer(renderer);
        SetRealGfxDevice(&m_Device);
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps = 0;
};

// A shader stored with one block per platform, each block the given bytes.
std::vector<uint8_t> StoredWithBlocks(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks, ShaderPlatformBlocks* stored = nullptr)
{
    ShaderPlatformBlocks own;
    // With a caller's block set the new blocks are appended to it and stay visible to the caller;
    // otherwise a local set is used.
    ShaderPlatformBlocks& target = stored != nullptr ? *stored : own;
    for (const auto& [platform, bytes] : blocks)
        AddShaderPlatformBlock(target, platform, bytes);
    ShaderPtr shader(MakeShader());
    // The shader is given a pointer, so the blocks have to live until WriteShader has returned.
    shader->SetBlocksToWrite(&target);
    return WriteShader(*shader);
}

typedef ShaderDeviceTest ShaderPlatformBlockTest;

TEST_F(ShaderPlatformBlockTest, TheRunningPlatformsBlockIsDecompressed)
{
    // Platform 9 is the block for GLES3 and 14 the one for Metal. Platform 5, which the GLES 2.0
    // renderer asks for, is absent on purpose: that case falls back to the first block and logs a
    // message. The null renderer takes the first block too, but silently.
    const std::vector<uint8_t> stored = StoredWithBlocks({{9, Bytes("gles3 block")}, {14, Bytes("metal block")}});
    const struct
    {
        GfxDeviceRenderer renderer;
        const char* block;
        const char* message;
    } cases[] = {
        {kGfxRendererOpenGLES3x, "gles3 block", ""},
        {kGfxRendererMetal, "metal block", ""},
        {kGfxRendererOpenGLES20, "gles3 block", "Desired shader compiler platform 5 is not available in shader blob"},
        {kGfxRendererNull, "gles3 block", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        UseRenderer(c.renderer);
        // A fresh shader for each case, so that a blob left by the previous renderer cannot
        // satisfy the comparison.
        ShaderPtr shader(MakeShader());
        TestConsoleCapture console;
        ReadShader(*shader, stored);
        // The comparison is on the whole blob, so it also proves that the decompressed length is
        // right.
        EXPECT_EQ(Bytes(c.block), shader->GetProgramBlob());
        if (c.message[0] != 0)
            EXPECT_NE(std::string::npos, console.GetText().find(c.message)) << console.GetText();
        else
            EXPECT_EQ("", console.GetText());
        EXPECT_TRUE(shader->IsBaked());
    }
}

TEST_F(ShaderPlatformBlockTest, NoBlocksLeaveTheProgramBlobAndAWriteStoresNone)
{
    UseRenderer(kGfxRendererOpenGLES3x);
    ShaderPtr shader(MakeShader());
    // Marks the blob, so that a read that cleared or replaced it would show.
    shader->GetProgramBlob() = Bytes("kept");
    // A plain write stores no blocks and the baked flag set.
    ShaderPtr source(MakeShader());
    ReadShader(*shader, WriteShader(*source));
    EXPECT_EQ(Bytes("kept"), shader->GetProgramBlob());
    EXPECT_TRUE(shader->IsBaked());
}

TEST_F(ShaderPlatformBlockTest, ABlockThatDoesNotFitItsDataIsReportedAndLeavesNoProgramBlob)
{
    UseRenderer(kGfxRendererOpenGLES3x);
    // Each case starts from one valid block of this text and damages a single field or the
    // compressed data.
    const std::vector<uint8_t> block = Bytes("a program block of some length, repeated: a program block of some length");
    const struct
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so each case carries
        // its own damage.
        void (*spoil)(ShaderPlatformBlocks&);
    } cases[] = {
        {"compressed length past the data", [](ShaderPlatformBlocks& b) { b.compressedLengths[0] += 1; }},
        {"offset past the data", [](ShaderPlatformBlocks& b) { b.offsets[0] = uint32_t(b.compressedBlob.size()); }},
        {"offset and length past the data", [](ShaderPlatformBlocks& b) { b.offsets[0] = 2; }},
        {"no compressed bytes", [](ShaderPlatformBlocks& b) { b.compressedLengths[0] = 0; }},
        {"no decompressed bytes", [](ShaderPlatformBlocks& b) { b.decompressedLengths[0] = 0; }},
        {"an oversized output", [](ShaderPlatformBlocks& b) { b.decompressedLengths[0] = kMaxShaderProgramBlockSize + 1; }},
        {"a longer declared output", [](ShaderPlatformBlocks& b) { b.decompressedLengths[0] += 8; }},
        {"a shorter declared output", [](ShaderPlatformBlocks& b) { b.decompressedLengths[0] -= 8; }},
        {"corrupt compressed bytes", [](ShaderPlatformBlocks& b) { std::memset(b.compressedBlob.data(), 0xFF, b.compressedBlob.size()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderPlatformBlocks blocks;
        AddShaderPlatformBlock(blocks, 9, block);
        // The damage is done after compression and before the write. The stored stream itself
        // stays well formed, and only the block's description or data is wrong.
        c.spoil(blocks);
        ShaderPtr source(MakeShader());
        source->SetBlocksToWrite(&blocks);
        const std::vector<uint8_t> stored = WriteShader(*source);
        ShaderPtr shader(MakeShader());
        // Old contents make the difference between a blob that is emptied on failure and one that
        // is merely left alone.
        shader->GetProgramBlob() = Bytes("old");
        TestConsoleCapture console;
        ReadShader(*shader, stored);
        EXPECT_TRUE(shader->GetProgramBlob().empty());
        EXPECT_NE(std::string::npos, console.GetText().find("Shader program block")) << console.GetText();
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        // A lookup in the emptied blob must report failure even for entry 0, rather than hand out
        // a pointer.
        EXPECT_FALSE(shader->GetProgramBlobEntry(0, entry, length));
    }
}

TEST_F(ShaderPlatformBlockTest, ABlockIndexOutsideTheLengthsDecompressesNothing)
{
    UseRenderer(kGfxRendererOpenGLES3x);
    ShaderPlatformBlocks blocks;
    AddShaderPlatformBlock(blocks, 14, Bytes("metal"));
    AddShaderPlatformBlock(blocks, 9, Bytes("gles"));
    // GLES3 is the second block, index 1, while only one decompressed length remains. The index is
    // found through the platform list but lies outside the lengths.
    blocks.decompressedLengths.resize(1);
    ShaderPtr source(MakeShader());
    source->SetBlocksToWrite(&blocks);
    ShaderPtr shader(MakeShader());
    TestConsoleCapture console;
    ReadShader(*shader, WriteShader(*source));
    EXPECT_TRUE(shader->GetProgramBlob().empty());
    // Unlike a block that does not fit its data, this case leaves the blob empty without a
    // message.
    EXPECT_EQ("", console.GetText());
}

TEST(ShaderTransfer, ACopyOfAReleasedShaderIsReportedAndHasAnEmptyParsedForm)
{
    ShaderPtr shader(MakeShader());
    shader->SetName("Released");
    // The name is set before the parsed form is released, and the message is expected to contain
    // it still.
    shader->ReleaseParsedForm();
    TestConsoleCapture console;
    const std::vector<uint8_t> stored = WriteShader(*shader);
    EXPECT_NE(std::string::npos, console.GetText().find("Trying to clone shader (Released) at runtime.")) << console.GetText();
    // Writing must leave the source with a parsed form, so code that runs after the write can use
    // it without a null check failing.
    ASSERT_NE(nullptr, shader->GetParsedForm());
    ShaderPtr copy(MakeShader());
    ReadShader(*copy, stored);
    EXPECT_TRUE(copy->GetParsedForm()->m_SubShaders.empty());
    EXPECT_TRUE(copy->GetProgramBlob().empty());
}

// A pass with two variants that share names and a keyword, and a local keyword.
TEST(ShaderTransfer, PassNamesAndKeywordsGoThroughTheNameTable)
{
    ShaderPtr shader(MakeShader());
    ShaderKeywordSpace& space = shader->GetKeywordSpace();
    SerializedPass& pass = shader->GetParsedForm()->m_SubShaders.emplace_back().m_Passes.emplace_back();
    // Bit 1 enables slot 1. Without it the variants below would be skipped when names are
    // collected and the table would stay empty.
    pass.m_ProgramMask = 1u << 1;
    const int32_t fog = space.global->Create("FOG_SHADER_TEST");
    const int32_t local = space.local.Create("LOCAL_SHADER_TEST");
    for (int i = 0; i < 2; ++i)
    {
        SerializedSubProgram& record = pass.m_Programs[1].m_SubPrograms.emplace_back();
        record.AddVectorParam("_Color", 0, 0, 0, 4);
        // The variants share "_Color" but differ in their texture, so the table must hold one
        // shared entry and two separate ones.
        record.AddTextureParam(i == 0 ? "_MainTex" : "_Other", 0, -1, false, 2);
        record.m_KeywordSet.Enable(fog);
        if (i == 1)
            record.m_KeywordSet.Enable(local);
    }
    const std::vector<uint8_t> stored = WriteShader(*shader);
    // The first variant gives "_Color" 0, "_MainTex" 1 and its keyword 2. The second finds
    // "_Color" and the keyword again and adds only "_Other" as 3 and the local keyword as 4.
    const std::map<core::string, int32_t> expected = {
        {"_Color", 0}, {"_MainTex", 1}, {"FOG_SHADER_TEST", 2}, {"_Other", 3}, {"LOCAL_SHADER_TEST", 4}};
    // The table is checked on the source shader, as the write itself fills it.
    EXPECT_EQ(expected, pass.m_NameIndices);

    ShaderPtr copy(MakeShader());
    // Occupies the first local bit in the copy, so the stored local keyword must get another bit
    // there than it had in the source. Restoring raw bits instead of names would fail below.
    copy->GetKeywordSpace().local.Create("TAKES_THE_FIRST_LOCAL_BIT");
    ReadShader(*copy, stored);
    const SerializedPass& read = copy->GetParsedForm()->m_SubShaders[0].m_Passes[0];
    ASSERT_EQ(2u, read.m_Programs[1].m_SubPrograms.size());
    const SerializedSubProgram& second = read.m_Programs[1].m_SubPrograms[1];
    EXPECT_EQ("_Color", second.m_VectorParams[0].m_Name);
    EXPECT_EQ("_Other", second.m_TextureParams[0].m_Name);
    // These are indices into the name table, not keyword bits.
    EXPECT_EQ(std::vector<uint16_t>{2}, second.m_GlobalKeywordIndices);
    EXPECT_EQ(std::vector<uint16_t>{4}, second.m_LocalKeywordIndices);
    EXPECT_TRUE(second.m_KeywordSet.IsEnabled(fog));
    const int32_t localHere = copy->GetKeywordSpace().local.Find("LOCAL_SHADER_TEST");
    // Confirms that the bits really differ; otherwise the check after it would prove nothing about
    // resolving by name.
    EXPECT_NE(local, localHere);
    EXPECT_TRUE(second.m_KeywordSet.IsEnabled(localHere));
    // The first variant never had the local keyword, so it must not pick it up from its neighbour.
    EXPECT_FALSE(read.m_Programs[1].m_SubPrograms[0].m_KeywordSet.IsEnabled(localHere));
}

TEST(ShaderTransfer, AStoredNameTableKeepsTheFirstIndexOfAName)
{
    SerializedPass pass;
    std::vector<uint8_t> stored = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(pass, "Base"); });
    // A multimap can hold what the pass's own map cannot, the same key twice. Equal keys keep
    // their insertion order, so 3 is stored before 7.
    std::multimap<core::string, int32_t> twice = {{"_MainTex", 3}, {"_MainTex", 7}};
    const std::vector<uint8_t> table = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(twice, "m_NameIndices"); });
    // The name table comes first in a stored pass, and an empty one is just its 4-byte count.
    // Those bytes are cut out and the table with the duplicate is put in their place; the rest of
    // the pass is unchanged.
    stored.erase(stored.begin(), stored.begin() + 4);
    stored.insert(stored.begin(), table.begin(), table.end());
    SerializedPass read;
    // An entry that is not in the stream must be gone after reading.
    read.m_NameIndices["_Stale"] = 1;
    ReadBytes(stored, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    const std::map<core::string, int32_t> expected = {{"_MainTex", 3}};
    EXPECT_EQ(expected, read.m_NameIndices);
}

// Records as older data stored them.
struct StoredStateVersion1
{
    // Stored under the current type's name, so the tolerant reader takes it for an earlier
    // SerializedShaderState.
    static constexpr const char* kSerializedTypeName = "SerializedShaderState";
    core::string m_Name;
    // Stored as true although the conversion is expected to give false, so the test can tell the
    // two apart.
    bool rtSeparateBlend = true;
    // This layout has one blend value directly in the state, where the current one has eight blend
    // records.
    SerializedShaderFloatValue srcBlend{5.0f};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // Pads the stream after the bool, so the float value that follows starts aligned.
        transfer.Align();
        transfer.Transfer(srcBlend, "srcBlend");
    }
};

struct StoredStateWithoutFog
{
    // Has only a name: every other member of the current state must keep its default.
    static constexpr const char* kSerializedTypeName = "SerializedShaderState";
    core::string m_Name = "P";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
    }
};

struct StoredSubProgramVersion2
{
    static constexpr const char* kSerializedTypeName = "SerializedSubProgram";
    // A single keyword list, from before the split into global and local ones.
    std::vector<uint16_t> m_KeywordIndices = {3, 7};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        // Two 16-bit entries fill four bytes, but an odd count would leave the stream unaligned.
        transfer.Align();
    }
};

TEST(ShaderTransfer, OlderStoredVersionsAreConverted)
{
    StoredStateVersion1 version1;
    SerializedShaderState fromVersion1;
    serialize_test::ReadTolerantly(serialize_test::Store(version1), fromVersion1);
    // The single stored blend value belongs to render target 0. Target 1 keeps the default of 1,
    // and the colour mask, which was not stored, keeps 15.
    EXPECT_EQ(5.0f, fromVersion1.rtBlend[0].srcBlend.val);
    EXPECT_EQ(1.0f, fromVersion1.rtBlend[1].srcBlend.val);
    EXPECT_EQ(15.0f, fromVersion1.rtBlend[0].colMask.val);
    // The old record held true here; the converted state has separate blending off.
    EXPECT_FALSE(fromVersion1.rtSeparateBlend);

    StoredStateWithoutFog withoutFog;
    SerializedShaderState fromVersion2;
    serialize_test::ReadTolerantly(serialize_test::Store(withoutFog), fromVersion2);
    EXPECT_EQ("P", fromVersion2.m_Name);
    // The default of -1 must survive a read that does not find the field.
    EXPECT_EQ(-1, fromVersion2.fogMode);
    EXPECT_EQ(-1, fromVersion2.gpuProgramID);

    StoredSubProgramVersion2 subProgram;
    SerializedSubProgram fromSubProgram;
    serialize_test::ReadTolerantly(serialize_test::Store(subProgram), fromSubProgram);
    // The old list becomes the global one unchanged, and the local one stays empty.
    EXPECT_EQ((std::vector<uint16_t>{3, 7}), fromSubProgram.m_GlobalKeywordIndices);
    EXPECT_TRUE(fromSubProgram.m_LocalKeywordIndices.empty());
    EXPECT_EQ(SerializedSubProgram::kNoBlobEntry, fromSubProgram.m_BlobIndex);
    EXPECT_EQ(3, fromSubProgram.m_ShaderHardwareTier);
}

TEST(ShaderTransfer, TheCurrentFormRoundTripsThroughEveryReadingKind)
{
    SerializedShaderState state;
    state.m_Name = "Pass";
    state.rtBlend[3].srcBlend.val = 7.0f;
    // The depth test is driven by a property, while zWrite below has none; both forms of a state
    // value must survive.
    state.zTest.name.Init("_ZTestShaderTest");
    state.stencilOp.comp.val = 6.0f;
    state.fogMode = 2;
    state.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent");
    state.lighting = true;
    const serialize_test::StoredForm form = serialize_test::Store(state);
    // One reader matches fields against the stored type description, the other takes the bytes in
    // order. Both must produce the same state from the same bytes.
    SerializedShaderState tolerant, plain;
    serialize_test::ReadTolerantly(form, tolerant);
    ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { t.Transfer(plain, "Base"); });
    for (const SerializedShaderState* read : {&tolerant, &plain})
    {
        EXPECT_EQ("Pass", read->m_Name);
        EXPECT_EQ(7.0f, read->rtBlend[3].srcBlend.val);
        // Names are compared by index: reading the stored string must lead back to the same
        // property name in this process.
        EXPECT_EQ(state.zTest.name.index, read->zTest.name.index);
        EXPECT_FALSE(read->zWrite.name.IsValid());
        EXPECT_EQ(6.0f, read->stencilOp.comp.val);
        EXPECT_EQ(2, read->fogMode);
        EXPECT_EQ(state.m_Tags.tags, read->m_Tags.tags);
        EXPECT_TRUE(read->lighting);
    }
}

// Entries written part by part.
struct EntryParts
{
    // The defaults give a valid entry of the current version; tests change just the part they are
    // about.
    uint32_t version = kShaderBlobEntryVersion;
    uint32_t type = kShaderGpuProgramGLES3;
    std::vector<const char*> globals, locals;
    const char* code = "code";
    // Added only to the declared code length. The bytes written stay the same, so a positive value
    // makes the entry claim more code than it has.
    int32_t codeLengthExtra = 0;
    std::vector<ShaderBlobChannel> channels;
    // Written as they are after the channel bindings: constant buffers, then bindings.
    void (*rest)(ShaderBlobEntryWriter&) = [](ShaderBlobEntryWriter& w) {
        w.Word(0);
        w.Word(0);
    };

    std::vector<uint8_t> Write() const
    {
        ShaderBlobEntryWriter w;
        w.Word(version);
        w.Word(type);
        for (int i = 0; i < 4; ++i)
            w.Word(0);
        w.Word(uint32_t(globals.size()));
        for (const char* name : globals)
            w.String(name);
        // Only later versions have a local keyword list. For an older version any locals set here
        // are not written, and not even a count takes their place.
        if (version > 201806139)
        {
            w.Word(uint32_t(locals.size()));
            for (const char* name : locals)
                w.String(name);
        }
        // The declared length is written by hand so that it can disagree with the code.
        w.Word(uint32_t(std::strlen(code) + codeLengthExtra));
        const std::vector<uint8_t> bytes = w.GetBytes();
        ShaderBlobEntryWriter tail;
        tail.Code(code, std::strlen(code));
        std::vector<uint8_t> entry = bytes;
        // Code writes its own length word first. Skipping those 4 bytes leaves the length declared
        // above as the only one in the entry.
        entry.insert(entry.end(), tail.GetBytes().begin() + 4, tail.GetBytes().end());
        ShaderBlobEntryWriter after;
        after.Word(0);
        after.Word(uint32_t(channels.size()));
        for (const ShaderBlobChannel& c : channels)
        {
            after.Word(c.source);
            after.Word(c.target);
        }
        // Comes last, so a test can end the entry at any point it likes inside the buffers or
        // bindings.
        rest(after);
        entry.insert(entry.end(), after.GetBytes().begin(), after.GetBytes().end());
        return entry;
    }
};

// The caller owns the returned record; null means that the entry was rejected. The code offset is
// not needed here.
SerializedSubProgram* Read(const std::vector<uint8_t>& entry, ShaderKeywordSpace& space)
{
    size_t codeOffset = 0;
    return ReadSubProgramEntry(entry.data(), entry.data() + entry.size(), codeOffset, space);
}

TEST(ShaderBlobEntry, VersionsDecideWhatIsRead)
{
    ShaderKeywordSpace space;
    EntryParts old;
    // Older than the first version that is accepted. The record reader gives null for it and the
    // type reader 0.
    old.version = 201609009;
    const std::vector<uint8_t> rejected = old.Write();
    EXPECT_EQ(nullptr, std::unique_ptr<SerializedSubProgram>(Read(rejected, space)));
    EXPECT_EQ(0, ReadEntryProgramType(rejected.data(), rejected.data() + rejected.size()));

    EntryParts first;
    // The oldest accepted version has no local list, so a reader that expected one would take the
    // code length for its count.
    first.version = kShaderBlobEntryFirstVersion;
    first.globals = {"ENTRY_GLOBAL"};
    std::unique_ptr<SerializedSubProgram> firstRead(Read(first.Write(), space));
    ASSERT_NE(nullptr, firstRead);
    EXPECT_TRUE(firstRead->m_KeywordSet.IsEnabled(space.global->Find("ENTRY_GLOBAL")));
    EXPECT_EQ(Bytes("code"), firstRead->m_Code);
    EXPECT_EQ(kShaderGpuProgramGLES3, firstRead->m_GpuProgramType);
    EXPECT_EQ(3, firstRead->m_ShaderHardwareTier);
    // The record does not know which entry it came from; the index stays at its default.
    EXPECT_EQ(SerializedSubProgram::kNoBlobEntry, firstRead->m_BlobIndex);

    EntryParts withLocal;
    withLocal.locals = {"ENTRY_LOCAL"};
    withLocal.channels = {{0, 0}, {3, 3}};
    std::unique_ptr<SerializedSubProgram> localRead(Read(withLocal.Write(), space));
    ASSERT_NE(nullptr, localRead);
    const int32_t bit = space.local.Find("ENTRY_LOCAL");
    // Local keywords take bits from 256 up. The check also stops the test if the keyword was not
    // found.
    ASSERT_GE(bit, 256);
    EXPECT_TRUE(localRead->m_KeywordSet.IsEnabled(bit));
    // The entry's word before the channel count was written as 0, so these bits come from the two
    // bindings: 0 to 0 and 3 to 3.
    EXPECT_EQ((1u << 0) | (1u << 3), localRead->m_Channels.m_SourceMap);
    EXPECT_EQ(2u, localRead->m_Channels.m_Channels.size());
}

TEST(ShaderBlobEntry, EntriesThatRunPastTheirEndAreMalformed)
{
    ShaderKeywordSpace space;
    EntryParts longCode;
    // The code is declared 64 bytes longer than written, more than all that follows it in the
    // entry.
    longCode.codeLengthExtra = 64;
    EXPECT_EQ(nullptr, std::unique_ptr<SerializedSubProgram>(Read(longCode.Write(), space)));

    EntryParts longString;
    longString.globals = {"NAME"};
    std::vector<uint8_t> cut = longString.Write();
    // 24 bytes for version, type and four words, 4 for the keyword count, 4 for the string length
    // and 2 characters make 34, so the entry ends halfway through "NAME".
    cut.resize(6 * 4 + 4 + 4 + 2); // inside the keyword's padded name
    EXPECT_EQ(nullptr, std::unique_ptr<SerializedSubProgram>(Read(cut, space)));

    // Bindings: one complete texture binding, then a second cut after its name.
    EntryParts bindings;
    // Two bindings are announced, but the second has only its name. The complete first one must
    // not make the reader return a partial record.
    bindings.rest = [](ShaderBlobEntryWriter& w) {
        w.Word(0);
        w.Word(2);
        w.String("_MainTex");
        w.Word(0);
        w.Word(1);
        w.Word(2);
        w.Word((5u << 1) | 1u);
        w.String("_Second");
    };
    EXPECT_EQ(nullptr, std::unique_ptr<SerializedSubProgram>(Read(bindings.Write(), space)));
    // The same first binding with a count of 1. The entry now ends exactly after its last word,
    // which must be accepted, so the end check may not be one word too strict.
    bindings.rest = [](ShaderBlobEntryWriter& w) {
        w.Word(0);
        w.Word(1);
        w.String("_MainTex");
        w.Word(0);
        w.Word(1);
        w.Word(2);
        // The last word packs two values: 5 * 2 + 1 = 11, where the lowest bit means multisampled
        // and the bits above it are the dimension, 5.
        w.Word((5u << 1) | 1u);
    };
    std::unique_ptr<SerializedSubProgram> exact(Read(bindings.Write(), space));
    ASSERT_NE(nullptr, exact);
    ASSERT_EQ(1u, exact->m_TextureParams.size());
    const TextureParameter& texture = exact->m_TextureParams[0];
    EXPECT_EQ("_MainTex", texture.m_Name);
    // Indices into the pass's name table are assigned when a pass is written, so a freshly read
    // record has none.
    EXPECT_EQ(-1, texture.m_NameIndex);
    EXPECT_EQ(1, texture.m_Index);
    EXPECT_EQ(2, texture.m_SamplerIndex);
    EXPECT_TRUE(texture.m_MultiSampled);
    EXPECT_EQ(5, texture.m_Dim);
}

TEST(ShaderBlobEntry, ParametersLandInTheirBuffersAndStructs)
{
    ShaderKeywordSpace space;
    EntryParts parts;
    parts.rest = [](ShaderBlobEntryWriter& w) {
        // Vectors and matrices share one layout and differ in the fourth word, so both kinds can
        // be written by one helper.
        auto value = [&](const char* name, uint32_t isMatrix) {
            w.String(name);
            for (uint32_t word : {0u, 4u, 4u, isMatrix, 0u, 16u})
                w.Word(word);
        };
        w.Word(2);
        // The parameters outside any buffer.
        w.String("$Globals");
        w.Word(64);
        w.Word(2);
        value("_Color", 0);
        value("_Matrix", 1);
        // The count of structs follows the parameters even when there are none.
        w.Word(0);
        // A real buffer with a struct of one member.
        w.String("Buf");
        w.Word(48);
        w.Word(1);
        value("_Inside", 0);
        w.Word(1);
        // The struct has the same name as its buffer, so the two must not be confused. Of the four
        // words, the first is its index and the last its member count.
        w.String("Buf");
        for (uint32_t word : {32u, 2u, 16u, 1u})
            w.Word(word);
        value("x", 0);
        // Bindings: a buffer binding, a buffer, a random-write target, a sampler, an unknown kind.
        w.Word(5);
        // Every binding has the same words, so the kind alone decides which list it reaches. Kind
        // 9 is unknown and must be passed over without rejecting the entry.
        for (uint32_t kind : {1u, 2u, 3u, 4u, 9u})
        {
            w.String(kind == 1 ? "Buf" : "_Bound");
            w.Word(kind);
            w.Word(3);
            w.Word(8);
        }
    };
    std::unique_ptr<SerializedSubProgram> record(Read(parts.Write(), space));
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(1u, record->m_VectorParams.size());
    EXPECT_EQ("_Color", record->m_VectorParams[0].m_Name);
    EXPECT_EQ(4, record->m_VectorParams[0].m_Dim);
    ASSERT_EQ(1u, record->m_MatrixParams.size());
    EXPECT_EQ(4, record->m_MatrixParams[0].m_RowCount);
    ASSERT_EQ(1u, record->m_ConstantBuffers.size());
    const ConstantBuffer& buffer = record->m_ConstantBuffers[0];
    EXPECT_EQ("Buf", buffer.m_Name);
    EXPECT_EQ(48, buffer.m_Size);
    ASSERT_EQ(1u, buffer.m_VectorParams.size());
    ASSERT_EQ(1u, buffer.m_StructParams.size());
    // 32 is the first word after the struct's name.
    EXPECT_EQ(32, buffer.m_StructParams[0].m_Index);
    ASSERT_EQ(1u, buffer.m_StructParams[0].m_VectorMembers.size());
    // The member is found inside the struct under its bare name, and the buffer's own vector list
    // holds only "_Inside".
    EXPECT_EQ("x", buffer.m_StructParams[0].m_VectorMembers[0].m_Name);
    ASSERT_EQ(1u, record->m_ConstantBufferBindings.size());
    EXPECT_EQ(3, record->m_ConstantBufferBindings[0].m_Index);
    ASSERT_EQ(1u, record->m_BufferParams.size());
    ASSERT_EQ(1u, record->m_UAVParams.size());
    // The second value of the binding, 8, is the original index for a random-write target; for a
    // sampler the same word is the sampler itself and 3 its bind point.
    EXPECT_EQ(8, record->m_UAVParams[0].m_OriginalIndex);
    ASSERT_EQ(1u, record->m_Samplers.size());
    EXPECT_EQ(8u, record->m_Samplers[0].sampler);
    EXPECT_EQ(3, record->m_Samplers[0].bindPoint);
}

TEST(ShaderParameterLists, NamesWithADotGoToTheStructOfTheCurrentBuffer)
{
    SerializedSubProgram record;
    // No buffer exists yet, so the dotted name is kept whole in the record's own list.
    record.AddVectorParam("S.early", 0, 0, 0, 4);
    // Also before the first buffer: this struct must vanish and not appear in the buffer added
    // next.
    record.AddStructParam("Dropped", 0, 1, 16);
    record.AddConstantBuffer("Buffer", 64);
    record.AddStructParam("S", 0, 1, 16);
    // Split at the first dot only, giving the member "a.b" of the struct "S".
    record.AddVectorParam("S.a.b", 0, 0, 0, 4);
    // No struct "T" exists, so the matrix stays in the buffer under its full name.
    record.AddMatrixParam("T.a", 16, 0, 0, 4);
    ASSERT_EQ(1u, record.m_VectorParams.size());
    EXPECT_EQ("S.early", record.m_VectorParams[0].m_Name);
    const ConstantBuffer& buffer = record.m_ConstantBuffers[0];
    ASSERT_EQ(1u, buffer.m_StructParams.size());
    ASSERT_EQ(1u, buffer.m_StructParams[0].m_VectorMembers.size());
    EXPECT_EQ("a.b", buffer.m_StructParams[0].m_VectorMembers[0].m_Name);
    EXPECT_EQ(-1, buffer.m_StructParams[0].m_VectorMembers[0].m_NameIndex);
    ASSERT_EQ(1u, buffer.m_MatrixParams.size());
    EXPECT_EQ("T.a", buffer.m_MatrixParams[0].m_Name);
}

TEST(ShaderParameterLists, ChannelBindingsAreValidatedOnRequest)
{
    ParserBindChannels channels;
    ShaderErrors errors;
    // Source 3 may only feed target 3, so 3 to 4 is refused. Nothing may be recorded for it,
    // neither a channel nor a source bit.
    EXPECT_FALSE(channels.Bind(3, 4, true, &errors));
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ("Invalid channel binding (3 to 4)", errors.GetErrors().begin()->message);
    // The 0 that Bind passes to AddError is the platform; no line is given, so it stays at -1.
    EXPECT_EQ(-1, errors.GetErrors().begin()->line);
    EXPECT_FALSE(errors.GetErrors().begin()->warning);
    EXPECT_TRUE(channels.m_Channels.empty());
    EXPECT_EQ(0u, channels.m_SourceMap);
    // The same pair is taken when validation is off, and no second error is added.
    EXPECT_TRUE(channels.Bind(3, 4, false, &errors));
    EXPECT_TRUE(channels.Bind(5, 7, true, &errors));
    // Replaces the source of target 7 instead of adding a channel, which leaves two channels in
    // the end.
    EXPECT_TRUE(channels.Bind(6, 7, true, &errors));
    // A target of -1 is valid but makes no channel; it shows only in the source map.
    EXPECT_TRUE(channels.Bind(9, -1, true, &errors));
    ASSERT_EQ(2u, channels.m_Channels.size());
    EXPECT_EQ(6, channels.m_Channels[1].source);
    // The map keeps the replaced source 5 and the unbound source 9, while the mask counts only the
    // sources still in the list, 3 and 6.
    EXPECT_EQ((1u << 3) | (1u << 5) | (1u << 6) | (1u << 9), channels.m_SourceMap);
    EXPECT_EQ((1u << 3) | (1u << 6), channels.GetSourceMask());
    EXPECT_EQ(1u, errors.GetErrors().size());
}

// Errors come before warnings, then by file, platform, line and message; a record equal in those
// five is held once, whatever its details.
TEST(ShaderErrorList, RecordsAreOrderedAndHeldOnce)
{
    ShaderErrors errors;
    errors.AddError("b", 9, true);
    errors.AddError("z", 14, false);
    errors.AddError("a", 9, false);
    errors.AddError("y", 5, false);
    ShaderErrors::Error located;
    located.message = "a";
    located.file = "Program.glsl";
    located.line = 3;
    located.platform = 5;
    EXPECT_TRUE(errors.Add(located));
    // Details and the program flag are not part of the comparison, so this changed record is still
    // a duplicate and is refused.
    located.messageDetails = "other details";
    located.programError = true;
    EXPECT_FALSE(errors.Add(located));
    // Repeats the earlier error in message, platform and severity, and must not appear twice in
    // the order below.
    errors.AddError("a", 9, false);
    EXPECT_TRUE(errors.HasErrors());
    std::vector<std::string> order;
    for (const ShaderErrors::Error& error : errors.GetErrors())
        order.push_back(std::string(error.file.c_str()) + ":" + std::to_string(error.platform) + ":" + error.message.c_str() +
                        (error.warning ? "!" : ""));
    // Errors without a file come first, by platform 5, 9 and 14, as the empty name sorts before
    // "Program.glsl". That one follows despite its platform 5, and the warning is last.
    EXPECT_EQ((std::vector<std::string>{":5:y", ":9:a", ":14:z", "Program.glsl:5:a", ":9:b!"}), order);

    ShaderErrors warnings;
    warnings.AddError("w", 0, true);
    EXPECT_FALSE(warnings.HasErrors());
}

TEST(ShaderPassNames, LightModesByTagValue)
{
    SerializedTagMap tags;
    // -7 is no light mode, so getting it back shows that the fallback was used and not a table
    // entry.
    EXPECT_EQ(-7, GetPassLightMode(tags, -7));
    tags.tags[GetShaderTagIDs().lightMode] = GetShaderTagID("ShadowCaster");
    EXPECT_EQ(8, GetPassLightMode(tags, -7));
    tags.tags[GetShaderTagIDs().lightMode] = GetShaderTagID("NoSuchLightMode");
    // The tag exists but its value is unknown: the result is 13 and no longer the fallback.
    EXPECT_EQ(13, GetPassLightMode(tags, -7));
}

// Serialized shaders with one subshader of normal passes named as given.
SerializedShader ShaderWithPasses(const char* name, std::vector<std::pair<const char*, const char*>> passes)
{
    SerializedShader stored;
    stored.m_Name = name;
    SerializedSubShader& subShader = stored.m_SubShaders.emplace_back();
    for (const auto& [passName, lightMode] : passes)
    {
        // The reference is only used until the next pass is appended, which may move the vector's
        // elements.
        SerializedPass& pass = subShader.m_Passes.emplace_back();
        pass.m_State.m_Name = passName;
        // The tag goes into the pass's state, not into the pass's own tag map. A null light mode
        // leaves the pass untagged.
        if (lightMode != nullptr)
            pass.m_State.m_Tags.tags[GetShaderTagIDs().lightMode] = GetShaderTagID(lightMode);
    }
    return stored;
}

TEST(ShaderConstruction, PassesWithoutALightModeCountAsDefaultUnlitAndTheFirstPassWins)
{
    // "A" and "C" are both untagged and compete for the same slot, and "B" sits between them with
    // a tag of its own.
    const SerializedShader stored = ShaderWithPasses("Test/Passes", {{"A", nullptr}, {"B", "Always"}, {"C", nullptr}});
    std::vector<InstanceID> dependencies;
    ImplPtr impl(CreateShaderImpl(stored, dependencies, 0, nullptr));
    ASSERT_EQ(1u, impl->subShaders.size());
    const SubShader& subShader = *impl->subShaders[0];
    EXPECT_EQ(3, subShader.GetPassCount());
    const int32_t unlit = GetShaderTagID("SRPDEFAULTUNLIT");
    // The table is indexed by tag id minus 1, so it needs at least as many elements as the id for
    // the lookup below.
    ASSERT_GE(subShader.m_PassTypeTable.size(), size_t(unlit));
    // Holds the index of a pass. "A" is pass 0 and comes first, so "C", pass 2, must not overwrite
    // it.
    EXPECT_EQ(0, subShader.m_PassTypeTable[size_t(unlit - 1)]);
    EXPECT_EQ(1, subShader.m_PassTypeTable[size_t(GetShaderTagID("ALWAYS") - 1)]);
}

TEST(ShaderConstruction, FallbacksDefaultsAndStatesComeFromTheStoredForm)
{
    SerializedShader stored = ShaderWithPasses("Test/Self", {{"P", "ShadowCaster"}});
    // A shader that names itself as fallback would never end its own chain; the built form must
    // have no fallback name.
    stored.m_FallbackName = "Test/Self";
    SerializedProperty& color = stored.m_PropInfo.m_Props.emplace_back();
    color.m_Name = "_ConstructionColor";
    color.m_Type = kSerializedPropertyColor;
    color.m_DefValue[0] = 0.5f;
    SerializedShaderState& state = stored.m_SubShaders[0].m_Passes[0].m_State;
    // Factor and units are both 1 in a ShadowCaster pass. The built pass is expected to have an
    // offset of 0 all the same.
    state.offsetFactor.val = 1.0f;
    state.offsetUnits.val = 1.0f;
    state.zTest.name.Init("_ConstructionZTest");
    // A constant next to a property name: the property wins, and the constant 3 must not reach the
    // built state.
    state.zTest.val = 3.0f;
    state.stencilRef.name.Init("_ConstructionStencil");
    std::vector<InstanceID> dependencies;
    ImplPtr impl(CreateShaderImpl(stored, dependencies, 0, nullptr));
    EXPECT_EQ("", impl->fallbackName);
    EXPECT_TRUE(impl->defaultProperties.HasProperty(FastPropertyName("_ConstructionColor").index));
    const ShaderPass& pass = impl->subShaders[0]->GetPass(0);
    EXPECT_EQ("P", pass.m_Name);
    EXPECT_EQ(0.0f, pass.m_State.offsetFactor.value);
    EXPECT_EQ(0.0f, pass.m_State.zTest.value);
    EXPECT_EQ(FastPropertyName("_ConstructionZTest").index, pass.m_State.zTest.property);
    // Two states are driven by properties, but only the stencil reference is listed here; the
    // depth test's property is held in the state itself.
    EXPECT_EQ(std::vector<int32_t>{FastPropertyName("_ConstructionStencil").index}, pass.m_StateProperties);

    stored.m_FallbackName = "Test/Other";
    ImplPtr other(CreateShaderImpl(stored, dependencies, 0, nullptr));
    // Any other fallback name is taken over, even though no shader of that name is registered.
    EXPECT_EQ("Test/Other", other->fallbackName);
}

class ScriptMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(nullptr, &ScriptMapper::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The mapper is installed in the manager slot because GetScriptMapper, and the code under
        // test with it, finds it there.
        SetManagerPtrInTable(kScriptMapperSlot, m_Mapper);
    }
    void TearDown() override
    {
        // The slot is cleared before the mapper is destroyed, so the table never points to a dead
        // object.
        SetManagerPtrInTable(kScriptMapperSlot, nullptr);
        DestroySingleObject(m_Mapper);
    }
    // A shader with the parsed name, registered with the mapper.
    Shader* Add(const char* name, SerializedShader form = SerializedShader())
    {
        Shader* shader = MakeShader();
        // The name must be set before AddShader, which registers the shader under its parsed name.
        // It also overrides a name already present in the given form.
        form.m_Name = name;
        *shader->GetParsedForm() = form;
        m_Mapper->AddShader(*shader);
        m_Shaders.emplace_back(shader);
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
    // Owns the shaders added. They are destroyed with the fixture, after TearDown has removed the
    // mapper that refers to them.
    std::vector<ShaderPtr> m_Shaders;
};

TEST_F(ScriptMapperTest, NamesAliasesCaseAndHiddenTwins)
{
    // Registered under its current name only, so finding it as "Diffuse" needs the alias table.
    Shader* diffuse = Add("Legacy Shaders/Diffuse");
    Shader* vertexLit = Add("Legacy Shaders/VertexLit");
    // Three shaders share one name, with the visible one in the middle. Neither taking the first
    // nor taking the last would find it.
    Shader* hidden = Add("Twin");
    hidden->SetHideFlags(61);
    Shader* visible = Add("Twin");
    Shader* lastHidden = Add("Twin");
    lastHidden->SetHideFlags(61);
    EXPECT_EQ(diffuse, GetScriptMapper()->FindShader("Diffuse"));
    EXPECT_EQ(vertexLit, GetScriptMapper()->FindShader("VertexLit"));
    // The name with a leading space is an old name of its own, not a spelling that gets trimmed.
    EXPECT_EQ(vertexLit, GetScriptMapper()->FindShader(" VertexLit"));
    // Shader names are case-sensitive, unlike the pass names used by use-passes.
    EXPECT_EQ(nullptr, GetScriptMapper()->FindShader("vertexlit"));
    EXPECT_EQ(nullptr, GetScriptMapper()->FindShader("Skybox/Cubemap"));
    EXPECT_EQ(nullptr, GetScriptMapper()->FindShader("RenderFX/Skybox Cubed"));
    EXPECT_EQ(visible, GetScriptMapper()->FindShader("Twin"));
    // The alias lookup is static and needs no registered shader: it returns a name even when
    // nothing is registered under it.
    EXPECT_STREQ("Legacy Shaders/Transparent/Cutout/Bumped Diffuse", ScriptMapper::GetShaderAlias("Transparent/Cutout/Bumped Diffuse"));
}

TEST_F(ScriptMapperTest, TheShaderListIsStoredUnlessOnlyPreloadedShadersAreWanted)
{
    Shader* shader = Add("Stored");
    for (const int32_t flags : {int32_t(kNoTransferInstructionFlags), ScriptMapper::kSkipShadersUnlessPreloading})
    {
        TypeTree tree;
        // A type tree shows which members a transfer visits under the given flags, without any
        // stored bytes.
        TypeTreeGenerator generator(tree, flags, m_Mapper, 0);
        m_Mapper->VirtualRedirectTransfer(generator);
        bool hasShaders = false;
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
            hasShaders |= std::strcmp(child.Name(), "m_Shaders") == 0;
        // Preloading is off in a new mapper, so with the flag set the shader list must be missing
        // from the tree.
        EXPECT_EQ(flags == kNoTransferInstructionFlags, hasShaders);
    }
    ScriptMapper* copy =
        static_cast<ScriptMapper*>(Object::Produce(nullptr, &ScriptMapper::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    ReadBytes(WriteBytes([&](BinaryWriteTransfer& t) { m_Mapper->VirtualRedirectTransfer(t); }),
              [&](BinaryReadTransfer& t) { copy->VirtualRedirectTransfer(t); });
    // The name index is not stored but rebuilt after reading; without that the lookup in the copy
    // would find nothing.
    EXPECT_EQ(shader, copy->FindShader("Stored"));
    // The copy never entered the manager slot, so TearDown does not destroy it.
    DestroySingleObject(copy);
}

// The other shader's passes are shared, not copied; names match in any ASCII case.
TEST_F(ScriptMapperTest, UsePassesShareTheNamedPassesOfAnotherShaderInAnyCase)
{
    // "PASS" and "Pass" both match the requested "pass", and "OTHER" between them does not, so
    // passes 0 and 2 are expected.
    Shader* other = Add("Some/Shader", ShaderWithPasses("", {{"PASS", "Always"}, {"OTHER", nullptr}, {"Pass", nullptr}}));
    SerializedShader stored;
    stored.m_Name = "Test/User";
    // "Some/Shader/pass" is split at its last slash into shader and pass. "NoSlash" names no pass,
    // and its subshader, left without passes, is dropped.
    for (const char* useName : {"Some/Shader/pass", "NoSlash"})
    {
        SerializedPass& pass = stored.m_SubShaders.emplace_back().m_Passes.emplace_back();
        pass.m_Type = kSerializedPassUse;
        pass.m_UseName = useName;
    }
    // The stale entry must be gone afterwards: a normal build replaces the list with the shaders
    // it used.
    std::vector<InstanceID> dependencies = {12345};
    ImplPtr impl(CreateShaderImpl(stored, dependencies, 0, nullptr));
    ASSERT_EQ(1u, impl->subShaders.size());
    ASSERT_EQ(2, impl->subShaders[0]->GetPassCount());
    ASSERT_NE(nullptr, other->GetShaderImpl());
    const SubShader& source = *other->GetShaderImpl()->subShaders[0];
    // Addresses are compared, not contents, because equal copies would not be sharing.
    EXPECT_EQ(&source.GetPass(0), &impl->subShaders[0]->GetPass(0));
    EXPECT_EQ(&source.GetPass(2), &impl->subShaders[0]->GetPass(1));
    EXPECT_EQ(std::vector<InstanceID>{other->GetInstanceID()}, dependencies);
    ASSERT_NE(nullptr, other->GetShaderImpl());

    // Among the dependencies only: the list is kept and searched.
    std::vector<InstanceID> none;
    // The mapper still knows the shader, but with this flag only the listed dependencies are
    // searched, and the list is empty.
    ImplPtr unresolved(CreateShaderImpl(stored, none, kShaderCreateDependenciesOnly, nullptr));
    EXPECT_TRUE(unresolved->subShaders.empty());
    std::vector<InstanceID> listed = {other->GetInstanceID()};
    // With the shader in the list the same use-pass resolves.
    ImplPtr resolved(CreateShaderImpl(stored, listed, kShaderCreateDependenciesOnly, nullptr));
    EXPECT_EQ(1u, resolved->subShaders.size());
}

typedef ShaderDeviceTest ShaderSubProgramTest;

TEST_F(ShaderSubProgramTest, VariantsComeFromTheirBlobEntryOrTheRecordAlone)
{
    UseRenderer(kGfxRendererOpenGLES3x);
    ShaderPtr shader(MakeShader());
    // The warnings below quote this name.
    shader->GetParsedForm()->m_Name = "Test/Entries";
    EntryParts good;
    good.code = "good code";
    EntryParts longCode;
    longCode.codeLengthExtra = 100;
    EntryParts metal;
    metal.type = kShaderGpuProgramMetalVS;
    // Entry 0 is good, entry 1 declares 100 bytes of code too many and entry 2 is for Metal. There
    // is no entry 3, which the last case asks for.
    shader->GetProgramBlob() = BuildShaderProgramBlock({good.Write(), longCode.Write(), metal.Write()});
    const std::vector<int32_t> noStateProperties;

    // A missing or malformed entry gives a warning and falls back to the record's own code. An
    // entry of a type the device cannot run yields no program at all, and no warning.
    const struct
    {
        uint32_t blobIndex;
        const char* warning;
        bool created;
        const char* code;
    } cases[] = {
        {SerializedSubProgram::kNoBlobEntry, "", true, "record code"},
        {0, "", true, "good code"},
        {1, "Failed to load GpuProgram from binary shader data in 'Test/Entries'.", true, "record code"},
        {2, "", false, ""},
        {3, "Failed to find expected binary shader data in 'Test/Entries'.", true, "record code"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blobIndex);
        SerializedSubProgram record;
        record.m_BlobIndex = c.blobIndex;
        record.m_GpuProgramType = kShaderGpuProgramGLES3;
        // Differs from the code of the entries, so the result shows which source was used.
        record.m_Code = Bytes("record code");
        TestConsoleCapture console;
        std::unique_ptr<ShaderSubProgram> subProgram(CreateShaderSubProgram(record, noStateProperties, shader.get()));
        EXPECT_EQ(c.created, subProgram != nullptr);
        if (subProgram != nullptr)
        {
            EXPECT_EQ(Bytes(c.code), std::vector<uint8_t>(subProgram->GetCode().begin(), subProgram->GetCode().end()));
        }
        if (c.warning[0] != 0)
            EXPECT_NE(std::string::npos, console.GetText().find(c.warning)) << console.GetText();
        else
            EXPECT_EQ("", console.GetText());
    }

    // Tiers other than every tier and the device's, and missing features, drop the variant.
    SerializedSubProgram otherTier;
    otherTier.m_GpuProgramType = kShaderGpuProgramGLES3;
    // Picks a tier that is certain to differ from the device's: 1 when that is 0, otherwise 0. The
    // default of 3 would fit every tier.
    otherTier.m_ShaderHardwareTier = GetGraphicsCaps().activeTier == 0 ? 1 : 0;
    EXPECT_EQ(nullptr, std::unique_ptr<ShaderSubProgram>(CreateShaderSubProgram(otherTier, noStateProperties, shader.get())));
    SerializedSubProgram needsMore;
    needsMore.m_GpuProgramType = kShaderGpuProgramGLES3;
    // Asks for exactly the features the device lacks. The mask clears the top bit, so the value
    // stays non-negative as a signed number.
    needsMore.m_ShaderRequirements = int32_t(~GetGraphicsCaps().shaderCaps & 0x7FFFFFFF);
    EXPECT_EQ(nullptr, std::unique_ptr<ShaderSubProgram>(CreateShaderSubProgram(needsMore, noStateProperties, shader.get())));

    // More textures than the device has drop the variant, with the warning.
    SerializedSubProgram manyTextures;
    manyTextures.m_GpuProgramType = kShaderGpuProgramGLES3;
    const int32_t units = GetGraphicsCaps().maxTexUnits;
    // The loop includes the limit itself, which makes one texture more than the device has units.
    for (int32_t i = 0; i <= units; ++i)
        manyTextures.AddTextureParam(("_Texture" + std::to_string(i)).c_str(), i, -1, false, 2);
    const std::string warning = "Shader 'Test/Entries' uses " + std::to_string(units + 1) + " texture parameters, more than the " +
                                std::to_string(units) + " supported by the current graphics device.";
    TestConsoleCapture console;
    EXPECT_EQ(nullptr, std::unique_ptr<ShaderSubProgram>(CreateShaderSubProgram(manyTextures, noStateProperties, shader.get())));
    EXPECT_NE(std::string::npos, console.GetText().find(warning)) << console.GetText();
}
}

TEST_F(ScriptMapperTest, FallbackSubShadersComeAfterTheShadersOwn)
{
    // The name given to ShaderWithPasses is empty because Add sets the parsed name itself.
    Shader* base = Add("Test/Base", ShaderWithPasses("", {{"Base", "FORWARDBASE"}}));
    SerializedShader stored = ShaderWithPasses("Test/Own", {{"Own", "VERTEX"}});
    stored.m_FallbackName = "Test/Base";
    std::vector<InstanceID> dependencies;
    ImplPtr impl(CreateShaderImpl(stored, dependencies, 0, nullptr));
    // A separate step after construction, which appends the fallback's subshaders and marks them,
    // so the shader's own ones keep their place at the front.
    impl->AddFallback(stored, dependencies, 0);
    ASSERT_EQ(2u, impl->subShaders.size());
    EXPECT_FALSE(impl->subShaders[0]->m_FromFallback);
    EXPECT_TRUE(impl->subShaders[1]->m_FromFallback);
    EXPECT_EQ("Base", impl->subShaders[1]->GetPass(0).m_Name);
    // The fallback's subshader shares the base shader's pass.
    ASSERT_NE(nullptr, base->GetShaderImpl());
    EXPECT_EQ(&base->GetShaderImpl()->subShaders[0]->GetPass(0), &impl->subShaders[1]->GetPass(0));

    // Names are printed as they stand, a '%' in them included.
    stored.m_FallbackName = "Test/Missing 100%d";
    ImplPtr missing(CreateShaderImpl(stored, dependencies, 0, nullptr));
    // Captures from here on, so the exact comparison covers the output of AddFallback alone.
    TestConsoleCapture console;
    missing->AddFallback(stored, dependencies, 0);
    EXPECT_EQ("Shader 'Test/Own': fallback shader 'Test/Missing 100%d' not found\n", console.GetText());
    // A missing fallback is only reported; the shader keeps its own subshader and stays usable.
    EXPECT_EQ(1u, missing->subShaders.size());
}
