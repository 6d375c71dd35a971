/*
 * Turns passwords into text records and checks passwords against them. The layers build on each
 * other: block mixes 64 bytes into the hash state, sha256 pads and feeds a message to it, hmac
 * keys sha256, and pbkdf2Sha256 repeats hmac. hashPassword writes the iteration count and salt
 * into the record, and verifyPassword reads them back to repeat the same derivation. Nothing is
 * shared between calls except constants.
 */
#include "srv_password.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace vyrsrv {
namespace {

// Applies to new records only, because verification uses the count stored in the record. It must
// stay within the range verifyPassword accepts, 1 to 10000000.
constexpr uint32_t kIterations = 20000;

const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be from 1 to 31, since a shift of a 32-bit value by 32 is undefined.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void block(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    // The words are read high byte first whatever the byte order of the machine.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 |
               uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Each further word depends on four earlier ones; w[16] uses w[0], w[1], w[9] and w[14].
        // The sums rely on unsigned wrap-around at 32 bits.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = hh + S1 + ch + K[i] + w[i];
        uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = S0 + mj;
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the old state rather than replacing it, which chains each block to
    // those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

void hmac(const uint8_t* key, size_t klen, const uint8_t* msg, size_t mlen, uint8_t out[32]) {
    uint8_t k[64] = {0};
    // A key longer than 64 bytes is replaced by its 32-byte hash; in either case the rest of k
    // stays zero.
    if (klen > 64) sha256(key, klen, k);
    else std::memcpy(k, key, klen);
    // The buffer serves both passes. The second needs 64 + 32 = 96 bytes, so a 20-byte message
    // still gets 96.
    std::vector<uint8_t> buf(64 + (mlen > 32 ? mlen : 32));
    for (int i = 0; i < 64; ++i) buf[i] = k[i] ^ 0x36;
    std::memcpy(buf.data() + 64, msg, mlen);
    uint8_t inner[32];
    sha256(buf.data(), 64 + mlen, inner);
    for (int i = 0; i < 64; ++i) buf[i] = k[i] ^ 0x5c;
    std::memcpy(buf.data() + 64, inner, 32);
    // out is written last, after msg has been copied, so the two may be the same array.
    // pbkdf2Sha256 depends on that.
    sha256(buf.data(), 96, out);
}

std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

bool unhex(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        auto v = [](char c) {
            // Only lower-case digits are accepted, the form hex writes: "a0" gives 10 * 16 + 0 =
            // 160.
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(static_cast<uint8_t>(a << 4 | b));
    }
    return true;
}

}  // namespace

void sha256(const uint8_t* data, size_t len, uint8_t out[32]) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t full = len / 64;
    for (size_t i = 0; i < full; ++i) block(h, data + 64 * i);
    uint8_t tail[128] = {0};
    size_t rem = len - full * 64;
    std::memcpy(tail, data + full * 64, rem);
    tail[rem] = 0x80;
    // The tail must hold the 0x80 byte and eight length bytes. With 55 bytes left, 55 + 1 + 8 = 64
    // fits one block; with 56 it takes two.
    size_t tl = rem < 56 ? 64 : 128;
    uint64_t bits = static_cast<uint64_t>(len) * 8;
    // The length in bits is stored high byte first at the very end: 3 bytes of input put 24 in the
    // last byte.
    for (int i = 0; i < 8; ++i) tail[tl - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    block(h, tail);
    if (tl == 128) block(h, tail + 64);
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<uint8_t>(h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(h[i]);
    }
}

void pbkdf2Sha256(const std::string& pw, const uint8_t* salt, size_t slen, uint32_t iterations,
                  uint8_t out[32]) {
    std::vector<uint8_t> msg(salt, salt + slen);
    // The four bytes are the block number 1, high byte first. The output is a single 32-byte
    // block, so no other number is needed.
    msg.push_back(0);
    msg.push_back(0);
    msg.push_back(0);
    msg.push_back(1);
    uint8_t u[32], t[32];
    hmac(reinterpret_cast<const uint8_t*>(pw.data()), pw.size(), msg.data(), msg.size(), u);
    std::memcpy(t, u, 32);
    // The first round ran above, so counting starts at 1. Each round hashes the previous u, and t
    // gathers the XOR of them all.
    for (uint32_t i = 1; i < iterations; ++i) {
        hmac(reinterpret_cast<const uint8_t*>(pw.data()), pw.size(), u, 32, u);
        for (int j = 0; j < 32; ++j) t[j] ^= u[j];
    }
    std::memcpy(out, t, 32);
}

std::string hashPassword(const std::string& password) {
    uint8_t salt[16];
    if (getrandom(salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) {
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ssize_t n = read(fd, salt, sizeof salt);
            (void)n;
            close(fd);
        }
    }
    uint8_t h[32];
    pbkdf2Sha256(password, salt, sizeof salt, kIterations, h);
    // The four fields are separated by "$", with 32 hex digits of salt and 64 of hash.
    // verifyPassword parses this layout, so both must change together.
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + hex(salt, sizeof salt) + "$" +
           hex(h, 32);
}

bool verifyPassword(const std::string& password, const std::string& record) {
    const std::string prefix = "pbkdf2-sha256$";
    if (record.rfind(prefix, 0) != 0) return false;
    size_t a = prefix.size();
    size_t b = record.find('$', a);
    if (b == std::string::npos) return false;
    size_t c = record.find('$', b + 1);
    if (c == std::string::npos) return false;
    // In "pbkdf2-sha256$20000$..." a is 14 and b is 19, so five digits are read.
    unsigned long iters = std::strtoul(record.substr(a, b - a).c_str(), nullptr, 10);
    // The upper limit bounds the time one record can cost; the lower one also refuses text without
    // a number, which strtoul turns into 0.
    if (iters < 1 || iters > 10000000) return false;
    std::vector<uint8_t> salt, expect;
    if (!unhex(record.substr(b + 1, c - b - 1), salt) || !unhex(record.substr(c + 1), expect) ||
        expect.size() != 32)
        return false;
    uint8_t h[32];
    pbkdf2Sha256(password, salt.data(), salt.size(), static_cast<uint32_t>(iters), h);
    uint8_t diff = 0;
    // All 32 bytes are compared whatever they hold, so the running time does not show where the
    // first difference lies.
    for (int i = 0; i < 32; ++i) diff |= static_cast<uint8_t>(h[i] ^ expect[i]);
    return diff == 0;
}

void wipeString(std::string& s) {
    // volatile keeps the compiler from dropping writes to memory that is not read again. The loop
    // must come before clear(), which sets the size to 0.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

}  // namespace vyrsrv
