#pragma once
// Helpers that several files of the player run tests share: the player on the demo bundle, reading
// its output, counting a frame's pixels, and a font for text drawn in this process.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "Runtime/Testing/TestProcess.h"

class Texture2D;
namespace TextRendering
{
class Font;
}

// The player on the demo bundle; a later --host-bundle among the arguments wins.
TestProcessRun RunDemoProcess(const std::string& arguments, const std::string& environment = "", const std::string& errorFile = "");

// The program's output lines in the order given, each found after the one before; the first
// missing one names itself.
std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines);

// How often the text holds the piece.
int Occurrences(const std::string& text, const std::string& piece);

// A dynamic font of size 16 over Liberation Sans, the face of the built-in font here, with the
// texture (none when null).
TextRendering::Font* NewLiberationSansFont(Texture2D* texture);

// How many pixels of a dumped frame have exactly the given RGBA colour.
size_t CountPixelsOf(const DumpedFrame& frame, const uint8_t* rgba);
