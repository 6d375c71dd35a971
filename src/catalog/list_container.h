// A doubly linked list with a current position whose elements are copies of
// fixed-size records (the parsed parameters of a procedure), and two small
// string functions of the catalog row builders.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

struct cli_list_node {
    cli_list_node* next;      // null at the tail
    cli_list_node* previous;  // null at the head
    void* data;               // element-size bytes, owned by the node
};

struct cli_list {
    cli_list_node* head;
    cli_list_node* tail;
    cli_list_node* current;  // null only when the list is empty
    int32_t count;
    int32_t element_size;
};

// Empties the fields (not the nodes); the element size is left as it is. 0.
int16_t CLI_listInit(cli_list* list);
int16_t CLI_listSetElemSize(cli_list* list, int32_t size);
// A node with a data block of the element size. 0, or -1 with S1001.
int16_t CLI_listNewNode(cli_list_node** out, cli_list* list, cli_diag_list* diag);
// The only node, holding a copy of the element; count 1. 0 or -1.
int16_t CLI_listFirstInsert(const void* element, cli_list* list, cli_diag_list* diag);
// Current := head.
bool CLI_listRewind(cli_list* list);
// Current := its next node, true; false (current stays) at the tail.
bool CLI_listNext(cli_list* list);
// Copies the current element out; false for an empty list.
bool CLI_listGetCurrent(void* element, const cli_list* list);
// A copy of the element after the current node, which it becomes; on an
// empty list the first node. 0 or -1.
int16_t CLI_listInsertAfter(const void* element, cli_list* list, cli_diag_list* diag);
// Unlinks and frees the current node; current := head. 0, or -1 (nothing
// changed) when the free fails.
int16_t CLI_listRemoveCurrent(cli_list* list, cli_diag_list* diag);
// Removes every node. 0 or the first failure.
int16_t CLI_listClear(cli_list* list, cli_diag_list* diag);

// Upper-cases `length` bytes (SQL_NTS: up to the NUL) in place. 0.
int16_t CLI_upperCase(char* text, int16_t length);
// A text that begins with a double quote loses it and its last character;
// one lone double quote becomes empty; any other text stays.
void CLI_stripQuotes(char* text);
