// Text made safe for an XML document: markup characters escaped, and bytes
// XML cannot hold replaced. Pure; it never drops a character silently.
#pragma once

#include <string>
#include <string_view>

// Escapes & < > " ' and writes U+FFFD for every byte that is not part of
// a valid UTF-8 sequence of a character XML 1.0 allows (file names may be
// any bytes; the chart must still be well-formed).
std::string xml_text(std::string_view text);
