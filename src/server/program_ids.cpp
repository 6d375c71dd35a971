// Program ids and runtime-info blocks of the driver's packages.
#include "server/program_ids.h"

#include <cstring>

#include "cli_package_tokens.h"

namespace {

// Builds the program-id and runtime-info blocks of the driver's packages as static data and finds
// one of them by name. makePackage takes its strings as nine-byte arrays, so a header, name or
// token that is not exactly eight characters long does not compile, and it copies them without the
// terminator into fixed eight-byte fields. The CLI_PACKAGE macro feeds it the package name both as
// text and as the suffix of the token constant, so the two cannot drift apart. CLI_findPackage
// then compares against the stored names.
constexpr cli_package_block makePackage(const char (&header)[9], const char (&name)[9],
                                        const char (&token)[9]) {
    cli_package_block block{};
    for (int i = 0; i < 8; ++i) {
        block.program.header[i] = header[i];
        block.program.creator[i] = "NULLID  "[i];
        block.program.package[i] = name[i];
        block.program.token[i] = token[i];
        block.program.level[i] = "01111   "[i];
        block.info.eye[i] = "SQLARTIN"[i];
    }
    block.info.version = 2;
    block.info.wchar_type = 0;
    for (int i = 0; i < 4; ++i) block.info.blanks[i] = ' ';
    return block;
}

constexpr char kStored[] = "oAABAGAD";
// Differs from kStored in the fifth character alone; SQLL66N3 and SQLL96N3 carry this one.
constexpr char kStoredB[] = "oAABBGAD";

}  // namespace

// The token of each package is the generated table's CLI_TOKEN_<name>.
#define CLI_PACKAGE(header, name) makePackage(header, #name, CLI_TOKEN_##name)

cli_package_block cli_package_SQLL16N3 = CLI_PACKAGE(kStored, SQLL16N3);
cli_package_block cli_package_SQLL26N3 = CLI_PACKAGE(kStored, SQLL26N3);
cli_package_block cli_package_SQLL36N3 = CLI_PACKAGE(kStored, SQLL36N3);
cli_package_block cli_package_SQLL46N3 = CLI_PACKAGE(kStored, SQLL46N3);
cli_package_block cli_package_SQLL56N3 = CLI_PACKAGE(kStored, SQLL56N3);
const cli_package_block cli_package_SQLL66N3 = CLI_PACKAGE(kStoredB, SQLL66N3);
const cli_package_block cli_package_SQLLB6N3 = CLI_PACKAGE(kStored, SQLLB6N3);
const cli_package_block cli_package_SQLL76N3 = CLI_PACKAGE(kStored, SQLL76N3);
const cli_package_block cli_package_SQLL86N3 = CLI_PACKAGE(kStored, SQLL86N3);
const cli_package_block cli_package_SQLLA6N3 = CLI_PACKAGE(kStored, SQLLA6N3);
const cli_package_block cli_package_SQLL96N3 = CLI_PACKAGE(kStoredB, SQLL96N3);

// The result points into static storage and is not to be freed. The comparison is exact, case
// included.
const cli_package_block* CLI_findPackage(const char* name) {
    if (name == nullptr) return nullptr;
    const cli_package_block* all[] = {
        &cli_package_SQLL16N3, &cli_package_SQLL26N3, &cli_package_SQLL36N3, &cli_package_SQLL46N3,
        &cli_package_SQLL56N3, &cli_package_SQLL66N3, &cli_package_SQLLB6N3, &cli_package_SQLL76N3,
        &cli_package_SQLL86N3, &cli_package_SQLLA6N3, &cli_package_SQLL96N3};
    for (const cli_package_block* block : all) {
        // The length test comes first because memcmp reads eight bytes and the stored field has no
        // terminator: "SQLL66N" is turned down by its length of 7 before any byte is compared.
        if (std::strlen(name) == 8 && std::memcmp(block->program.package, name, 8) == 0)
            return block;
    }
    return nullptr;
}
