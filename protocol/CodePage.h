#pragma once
// Windows-1250 <-> UTF-8, for the edge of the user interface only: everything on the wire and in
// the engine stays Windows-1250.
#include <string>
#include <string_view>

namespace Protocol {

// Bytes that Windows-1250 leaves undefined become "?".
std::string Cp1250ToUtf8(std::string_view text);

// Characters that Windows-1250 cannot hold, and invalid UTF-8 bytes, become "?".
std::string Utf8ToCp1250(std::string_view text);

}  // namespace Protocol
