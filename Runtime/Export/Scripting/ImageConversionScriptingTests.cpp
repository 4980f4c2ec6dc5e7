// The managed image-conversion calls reach the engine's bodies through every overload: a null
// texture encodes to null and cannot be loaded into. (This executable stands in for the texture
// classes; encoding and loading real textures are the image-conversion module's own tests.)
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

TEST(ImageConversionCalls, ANullTextureEncodesToNullAndCannotBeLoadedInto)
{
    EXPECT_EQ("null null null", AnswerText(InvokeCaller("ImageConversionCalls", "EncodeNull", {})));
    const std::string load = AnswerText(InvokeCaller("ImageConversionCalls", "LoadNull", {}));
    const std::string refused = "System.ArgumentNullException|";
    EXPECT_EQ(0u, load.find(refused)) << load;
    EXPECT_NE(std::string::npos, load.find(" " + refused)) << load;
    EXPECT_NE(std::string::npos, load.find("tex")) << load;
}
