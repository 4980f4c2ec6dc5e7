// Fuzz target of the stored form of the font asset: the input is a stored font read by the
// binary reader from one allocation of exactly its bytes, and it must write and read back to the
// same bytes (a stored font size, start offset, glyph spacing or padding outside the range the text
// code computes with is refused, not converted).
#include <cstdint>
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::CheckStoredForm<TextRendering::Font>(data, size, [](TextRendering::Font&) {});
    return 0;
}
