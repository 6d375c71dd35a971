// Cursor-name replacement (its interface so far; see cursor_name_replace.h).

#include "exec/cursor_name_replace.h"

#include "frame/api_frame.h"

int16_t CLI_replaceCursorName(uint32_t connection, uint32_t statement, char* text, int32_t capacity,
                              uint32_t cursor_name_offset, uint32_t code_page, const uint8_t* map,
                              cli_diag_list* diag) {
    CLI_recordNotYetAvailable("Replacing a cursor name", diag);
    return -1;
}
