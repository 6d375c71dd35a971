// The list container and its string helpers.

#include "catalog/list_container.h"

#include <cstring>

#include <sql.h>

#include "base/memory.h"
#include "vyrsys.h"

namespace {

// Keeps a doubly linked list of fixed-size elements, each copied into memory its node owns, with a
// cursor that reading, inserting and removing work from. CLI_listInit leaves the element size
// alone, so CLI_listSetElemSize must set it before the first insert, and it must not change while
// nodes exist. Two in-place helpers upper-case text and strip quotes.
size_t elementBytes(const cli_list* list) {
    return list->element_size > 0 ? static_cast<size_t>(list->element_size) : 0;
}

}  // namespace

int16_t CLI_listInit(cli_list* list) {
    list->head = nullptr;
    list->tail = nullptr;
    list->current = nullptr;
    list->count = 0;
    return 0;
}

int16_t CLI_listSetElemSize(cli_list* list, int32_t size) {
    list->element_size = size;
    return 0;
}

int16_t CLI_listNewNode(cli_list_node** out, cli_list* list, cli_diag_list* diag) {
    *out = nullptr;
    cli_list_node* node = nullptr;
    if (CLI_allocMemory(&node, sizeof *node, diag) != 0) return -1;
    node->next = nullptr;
    node->previous = nullptr;
    node->data = nullptr;
    if (CLI_allocMemory(&node->data, elementBytes(list), diag) != 0) {
        // The half-built node is released, and the caller's pointer stays null.
        CLI_freeMemory(&node, nullptr);
        return -1;
    }
    *out = node;
    return 0;
}

// Replaces head and tail without looking at them, so it is meant for an empty list; existing nodes
// would be lost.
int16_t CLI_listFirstInsert(const void* element, cli_list* list, cli_diag_list* diag) {
    cli_list_node* node = nullptr;
    if (CLI_listNewNode(&node, list, diag) != 0) return -1;
    std::memcpy(node->data, element, elementBytes(list));
    list->head = node;
    list->tail = node;
    list->current = node;
    list->count = 1;
    return 0;
}

bool CLI_listRewind(cli_list* list) {
    list->current = list->head;
    return true;
}

bool CLI_listNext(cli_list* list) {
    if (list->current == nullptr || list->current->next == nullptr) return false;
    list->current = list->current->next;
    return true;
}

// `element` must have room for the list's element size. False means there is no current element
// and nothing was copied.
bool CLI_listGetCurrent(void* element, const cli_list* list) {
    if (list->current == nullptr) return false;
    std::memcpy(element, list->current->data, elementBytes(list));
    return true;
}

// The new node becomes current, so repeated inserts keep their order: with A current in A, B,
// inserting X then Y gives A, X, Y, B.
int16_t CLI_listInsertAfter(const void* element, cli_list* list, cli_diag_list* diag) {
    if (list->current == nullptr) return CLI_listFirstInsert(element, list, diag);
    cli_list_node* node = nullptr;
    if (CLI_listNewNode(&node, list, diag) != 0) return -1;
    std::memcpy(node->data, element, elementBytes(list));
    cli_list_node* after = list->current;
    node->previous = after;
    node->next = after->next;
    if (after->next != nullptr) after->next->previous = node;
    else list->tail = node;
    after->next = node;
    list->current = node;
    list->count += 1;
    return 0;
}

int16_t CLI_listRemoveCurrent(cli_list* list, cli_diag_list* diag) {
    cli_list_node* node = list->current;
    if (node == nullptr) return 0;
    void* data = node->data;
    // The data is freed before any link changes, so on failure the node is still in the list.
    if (CLI_freeMemory(&data, diag) != 0) return -1;
    node->data = nullptr;
    if (node->previous != nullptr) node->previous->next = node->next;
    else list->head = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    else list->tail = node->previous;
    CLI_freeMemory(&node, nullptr);
    // The cursor returns to the head, not to the neighbour of the removed node; CLI_listClear
    // relies on this to reach the remaining nodes.
    list->current = list->head;
    list->count -= 1;
    return 0;
}

int16_t CLI_listClear(cli_list* list, cli_diag_list* diag) {
    while (list->current != nullptr) {
        if (CLI_listRemoveCurrent(list, diag) != 0) return -1;
    }
    return 0;
}

int16_t CLI_upperCase(char* text, int16_t length) {
    if (text == nullptr) return 0;
    // SQL_NTS measures the text up to its NUL; any other negative length counts as 0 and changes
    // nothing.
    const size_t n = length == SQL_NTS ? std::strlen(text) : length > 0 ? size_t(length) : 0;
    if (n > 0) osToUpper(static_cast<uint32_t>(n), 0, text);
    return 0;
}

void CLI_stripQuotes(char* text) {
    if (text == nullptr || text[0] != '"') return;
    const size_t length = std::strlen(text);
    // A lone quote or an empty quoted name leaves no content, so the result is the empty string.
    if (length <= 2) {
        text[0] = '\0';
        return;
    }
    // Source and target overlap, hence memmove. "AB" with its quotes has length 4: two bytes move
    // down and the NUL goes to index 2.
    std::memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
}
