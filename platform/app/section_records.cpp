// Section records: for every section prepared on a link, the output SQLDA
// the runtime keeps for it. rtGetSectionList presents them as one block with
// one chain per link; a caller may replace a record's SQLDA address.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "call_dispatch.h"
#include "rt_state.h"

namespace rt {
namespace {

// Stores the address of an SQLDA per link, package and section, and lends the records to callers
// as linked chains. recordSection adds or updates entries, rtGetSectionList threads their records
// together in place, and forgetSectionsOfLinkLocked drops those of one link. The entry list and
// the current block are shared by the process and guarded by the state lock, which
// forgetSectionsOfLinkLocked expects its caller to hold.
struct SectionEntry {
    uint32_t link = 0;
    // Program and record have their own allocations because callers receive raw pointers to them,
    // which must survive growth of the vector and the erasing of other entries.
    std::unique_ptr<cli_program_id> program;
    std::unique_ptr<rt_section_record> record;
};

// Under the state lock.
std::vector<SectionEntry>& sections() {
    static auto* list = new std::vector<SectionEntry>;
    return *list;
}
rt_section_list* g_block = nullptr;

void freeBlockLocked() {
    std::free(g_block);
    g_block = nullptr;
}

}  // namespace

void recordSection(uint32_t link, const cli_program_id& program, uint16_t section,
                   cli_sqlda* sqlda) {
    StateLock lock;
    for (SectionEntry& entry : sections()) {
        // The 16 bytes take in creator and the adjacent package field; token and level are not
        // compared.
        if (entry.link == link && entry.record->section == section &&
            std::memcmp(entry.program->creator, program.creator, 16) == 0) {
            entry.record->sqlda = sqlda;
            return;
        }
    }
    SectionEntry entry;
    entry.link = link;
    entry.program = std::make_unique<cli_program_id>(program);
    entry.record = std::make_unique<rt_section_record>();
    entry.record->program = entry.program.get();
    entry.record->section = section;
    entry.record->sqlda = sqlda;
    sections().push_back(std::move(entry));
}

void forgetSectionsOfLinkLocked(uint32_t link) {
    std::vector<SectionEntry>& list = sections();
    for (size_t i = 0; i < list.size();) {
        if (list[i].link == link) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Chains may point at records just erased, so the block goes too; it owns only its array of
    // heads.
    freeBlockLocked();
}

}  // namespace rt

using namespace rt;

// The block stays valid until the next rtGetSectionList or until a link
// closes.
extern "C" int rtGetSectionList(rt_section_list** out) {
    if (out == nullptr) return -1;
    StateLock lock;
    freeBlockLocked();
    std::vector<SectionEntry>& list = sections();
    std::vector<uint32_t> links;
    for (const SectionEntry& entry : list) {
        bool known = false;
        for (uint32_t link : links) known = known || link == entry.link;
        if (!known) links.push_back(entry.link);
    }
    // With no links, one null head is still allocated. On a 64-bit layout three links need 16 + 3
    // * 8 = 40 bytes.
    const size_t chains = links.empty() ? 1 : links.size();
    size_t size = offsetof(rt_section_list, chains) + chains * sizeof(rt_section_record*);
    g_block = static_cast<rt_section_list*>(std::calloc(1, size));
    if (g_block == nullptr) return -1;
    g_block->count = static_cast<uint32_t>(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        rt_section_record* tail = nullptr;
        for (SectionEntry& entry : list) {
            if (entry.link != links[i]) continue;
            // Clears a pointer left by an earlier list, whose target may since have been erased.
            entry.record->next = nullptr;
            if (tail == nullptr) {
                g_block->chains[i] = entry.record.get();
            } else {
                tail->next = entry.record.get();
            }
            tail = entry.record.get();
        }
    }
    *out = g_block;
    return 0;
}
