// Numeric C values read from and stored into buffers of any alignment, in
// the layout of their C type.
#pragma once

#include <cstdint>
#include <cstring>

#include <sql.h>
#include <sqlext.h>

// The value of a numeric C type held at `p`.
inline double readCValue(int16_t c_type, const void* p) {
    // memcpy into a local of the exact type lets p have any alignment. Integers of up to 32 bits
    // and floats all fit a double exactly, so widening loses nothing.
    switch (c_type) {
        case SQL_C_UTINYINT:
        case SQL_C_BIT: {
            uint8_t v;
            std::memcpy(&v, p, 1);
            return v;
        }
        case SQL_C_TINYINT:
        // Signedness matters: byte 0xFF reads as -1 here but as 255 in the case above.
        case SQL_C_STINYINT: {
            int8_t v;
            std::memcpy(&v, p, 1);
            return v;
        }
        case SQL_C_USHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case SQL_C_SHORT:
        case SQL_C_SSHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case SQL_C_ULONG: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case SQL_C_LONG:
        case SQL_C_SLONG: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case SQL_C_FLOAT: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        // Every type not listed is read as a double, so p must then hold 8 readable bytes.
        default: {
            double v;
            std::memcpy(&v, p, 8);
            return v;
        }
    }
}

// Stores `v` at `p` in the layout of a numeric C type.
inline void storeCValue(int16_t c_type, double v, void* out) {
    auto* p = static_cast<uint8_t*>(out);
    switch (c_type) {
        case SQL_C_BIT:
        // The cast drops the fraction, so 3.9 stores 3. The truncated value must fit the type,
        // here 0 to 255, since C++ leaves other conversions undefined. SQL_C_BIT is not reduced to
        // 0 or 1.
        case SQL_C_UTINYINT: p[0] = static_cast<uint8_t>(v); break;
        case SQL_C_TINYINT:
        // Going through int8_t keeps negative values defined: -1.0 becomes -1, then byte 0xFF.
        case SQL_C_STINYINT: p[0] = static_cast<uint8_t>(static_cast<int8_t>(v)); break;
        case SQL_C_SHORT:
        case SQL_C_SSHORT: {
            const int16_t s = static_cast<int16_t>(v);
            std::memcpy(p, &s, 2);
            break;
        }
        case SQL_C_USHORT: {
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(p, &s, 2);
            break;
        }
        case SQL_C_LONG:
        case SQL_C_SLONG: {
            const int32_t l = static_cast<int32_t>(v);
            std::memcpy(p, &l, 4);
            break;
        }
        case SQL_C_ULONG: {
            const uint32_t l = static_cast<uint32_t>(v);
            std::memcpy(p, &l, 4);
            break;
        }
        case SQL_C_FLOAT: {
            // Narrowing may round: 16777217 is stored as 16777216, so compare read-back values
            // with the float, not the original double.
            const float f = static_cast<float>(v);
            std::memcpy(p, &f, 4);
            break;
        }
        // Mirrors the default of readCValue: any other type takes 8 bytes at p.
        default: std::memcpy(p, &v, 8); break;
    }
}
