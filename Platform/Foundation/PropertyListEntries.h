#pragma once
// The root dictionary of an XML property list as an array of its keys and values.
//
// libplist keeps a dictionary's keys in a table that does not grow, so building a dictionary of n
// entries takes time quadratic in n (a million preferences: half a minute), while it builds an
// array in linear time. A text whose root is a dictionary of plain entries (each a key, then a
// value element, with nothing else between them) is therefore read with the root's tags renamed:
// "<dict>" to "<array>" and each of its "<key>" elements to a "<string>" one, the keys and values
// then following each other in the array. Everything else in the text is kept byte for byte, so
// libplist reads each key and value as it would have in the dictionary. A text of any other shape
// (comments or text between the entries, attributes on the entries' tags, markup inside a leaf's
// text, anything after the root but the plist's closing tag, a root of one entry, which later
// libplist versions read as a reference when its key is "CF$UID") is left to be read as it is.
#include <string>
#include <string_view>

// The renamed text in out, or false when the text does not have that shape.
bool RootEntriesAsArray(std::string_view text, std::string& out);
