// Character classes shared by the scanners of statement text. Every test
// looks at one byte of a single-byte character; a byte of a multi-byte
// character (0x80 and above) counts as an identifier byte.
#pragma once

inline bool CLI_isSqlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline char CLI_upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool CLI_isIdentifierByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#' || c == '@';
}
