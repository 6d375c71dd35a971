// Message catalogues: plain text files NAME.txt for catalogue NAME.mo, in
// $VYRMSGPATH or in the "msg" folder beside the runtime library. Each line
// is KEY<TAB>TEXT; KEY is a message number (an SQLSTATE such as 22007 or
// S1009 in vyrstt), or "default"; lines beginning with '#' and blank lines
// are skipped; "\n" in a text is a line break and "\\" a backslash.
#pragma once

#include <string>

// The text of `key` in `catalogue` (its ".mo" name); false when the
// catalogue cannot be read or has no such key.
bool vyr_lookupMessage(const char* catalogue, const std::string& key, std::string* text);

// True when the catalogue file exists and could be read.
bool vyr_catalogueAvailable(const char* catalogue);

// Copies text into buffer (cut to fit, NUL-terminated); the copied length.
uint32_t vyr_copyText(const std::string& text, char* buffer, uint32_t buffer_size);
