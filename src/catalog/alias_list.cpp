// The connection's alias list.

#include "catalog/alias_list.h"

#include <cstring>

#include "base/memory.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"

namespace {

// Function number that the entry and exit trace of CLI_addAliasEntry share under the worker
// component. The lookup and the free are not traced.
constexpr uint32_t TRC_ADD_ALIAS = 38;  // component 86

// A trimmed copy of `text` in `out` (`size` bytes with the NUL): false when
// it does not fit.
bool trimmedInto(char* out, size_t size, const char* text, bool keep_blank) {
    // A null text is read as an empty string, so it gives an empty field and never a failure.
    const char* source = text != nullptr ? text : "";
    const size_t length = std::strlen(source);
    // Only a text of exactly one blank is kept as it is. Two blanks still go through the trimming
    // below and end up empty.
    if (keep_blank && length == 1 && source[0] == ' ') {
        out[0] = ' ';
        out[1] = '\0';
        return size > 1;
    }
    // Leading blanks and tabs, then trailing blanks. A blank is never a
    // trail byte of the client code pages, so the bytes are read as they are.
    const char* begin = source;
    while (*begin == ' ' || *begin == '\t') ++begin;
    // Measured again from `begin`, because the first length still counts the leading blanks. A
    // text of blanks alone gives 0 here and an empty result.
    size_t kept = std::strlen(begin);
    while (kept > 0 && begin[kept - 1] == ' ') --kept;
    // Equality is refused too, since the NUL needs a byte: a 9-byte schema field takes 8
    // characters and refuses 9.
    if (kept >= size) return false;
    std::memcpy(out, begin, kept);
    out[kept] = '\0';
    return true;
}

// Copies without trimming, so blanks in a table or alias name stay significant when entries are
// compared. The copied `length + 1` bytes include the NUL.
bool copyInto(char* out, size_t size, const char* text) {
    const char* source = text != nullptr ? text : "";
    const size_t length = std::strlen(source);
    if (length >= size) return false;
    std::memcpy(out, source, length + 1);
    return true;
}

}  // namespace

const cli_alias_entry* CLI_findAliasEntry(const cli_ptr_array* list, const char* alias_name,
                                          const char* alias_schema) {
    // A linear search in insertion order. The pointer returned is the list's own record, which
    // stays at its address when the array grows and is valid until CLI_freeAliasList.
    for (int32_t i = 0; list->slots != nullptr && i < list->used; ++i) {
        const auto* entry = static_cast<const cli_alias_entry*>(list->slots[i]);
        if (entry != nullptr && CLI_strEqualN(entry->alias_name, SQL_NTS, alias_name, SQL_NTS) &&
            CLI_strEqualN(entry->alias_schema, SQL_NTS, alias_schema, SQL_NTS))
            return entry;
    }
    return nullptr;
}

int16_t CLI_addAliasEntry(cli_ptr_array* list, const char* base_name, const char* base_schema,
                          const char* alias_name, const char* alias_schema, const char* location,
                          const uint8_t* map, uint8_t no_schema, uint8_t keep_blank_schema,
                          cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ADD_ALIAS);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_ADD_ALIAS, rc));
    };
    // The entry is built on the stack first, so a value that does not fit is found before the list
    // or the heap is touched.
    cli_alias_entry entry;
    std::memset(&entry, 0, sizeof entry);
    const bool keep = keep_blank_schema != 0;
    // A value that does not fit gives 0, the same result as a recorded alias, so a caller cannot
    // tell from the return code that the alias was skipped.
    if (!trimmedInto(entry.base_schema, sizeof entry.base_schema, base_schema, keep) ||
        !trimmedInto(entry.alias_schema, sizeof entry.alias_schema, alias_schema, keep) ||
        !copyInto(entry.base_name, sizeof entry.base_name, base_name) ||
        !copyInto(entry.alias_name, sizeof entry.alias_name, alias_name) ||
        (location != nullptr &&
         !trimmedInto(entry.location, sizeof entry.location, location, false)))
        return done(0);
    entry.no_schema = no_schema;
    // The search uses the trimmed schema, the form the stored entries have. The base table is not
    // part of the key: a second entry for the same alias with another base table is dropped and
    // the first one stays.
    if (CLI_findAliasEntry(list, entry.alias_name, entry.alias_schema) != nullptr) return done(0);

    // Full, or still empty with capacity 0: the array goes from 0 to 20 slots, then to 40 and so
    // on.
    if (list->used >= list->capacity) {
        const int32_t capacity = list->capacity + CLI_ALIAS_LIST_STEP;
        void** slots = nullptr;
        if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(capacity), diag) != 0)
            return done(-1);
        // Only the pointers move to the new array, and the slots past the old capacity are set to
        // null. The old array must stay allocated until this loop ends.
        for (int32_t i = 0; i < capacity; ++i)
            slots[i] = list->slots != nullptr && i < list->capacity ? list->slots[i] : nullptr;
        CLI_freeMemory(&list->slots, nullptr);
        list->slots = slots;
        list->capacity = capacity;
    }
    cli_alias_entry* record = nullptr;
    // On failure an array enlarged above stays in place, but `used` has not changed, so the list
    // still holds the same entries.
    if (CLI_allocMemory(&record, sizeof *record, diag) != 0) return done(-1);
    *record = entry;
    // The list owns the record from here on; CLI_freeAliasList releases it.
    list->slots[list->used] = record;
    list->used += 1;
    return done(0);
}

void CLI_freeAliasList(cli_ptr_array* list) {
    // The records go before the array, which holds the only pointers to them.
    for (int32_t i = 0; list->slots != nullptr && i < list->used; ++i)
        CLI_freeMemory(&list->slots[i], nullptr);
    CLI_freeMemory(&list->slots, nullptr);
    // With both counts at 0 the next CLI_addAliasEntry allocates a new array, so the list can be
    // used again.
    list->capacity = 0;
    list->used = 0;
}
