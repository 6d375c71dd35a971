// Salted password hashes of the server's users: PBKDF2-HMAC-SHA256.
#pragma once

#include <cstdint>
#include <string>

namespace vyrsrv {

void sha256(const uint8_t* data, size_t len, uint8_t out[32]);
void pbkdf2Sha256(const std::string& password, const uint8_t* salt, size_t salt_len,
                  uint32_t iterations, uint8_t out[32]);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt.
std::string hashPassword(const std::string& password);
// Compares in constant time; false for a malformed record.
bool verifyPassword(const std::string& password, const std::string& record);

// Overwrites a string's bytes before it is released.
void wipeString(std::string& s);

}  // namespace vyrsrv
