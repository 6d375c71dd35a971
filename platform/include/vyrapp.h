// vyrapp: the embedded-SQL client runtime. Runtime calls with packages,
// sections, host variables and SQLDAs; thread contexts and the process
// semaphore; client connection settings; the current connection; the local
// database directory; procedure result sets; diagnostics of compound
// requests. Every outcome that carries an SQLCA reports there: sqlcode 0
// success, above 0 warning, below 0 error.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "vyrsys.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Records exchanged with the runtime.
// ---------------------------------------------------------------------------
#pragma pack(push, 1)
// 40-byte package identification passed to rtStartCall.
typedef struct cli_program_id {
    char header[8];        // "oAABAGAD" / "oAABBGAD"
    char creator[8];       // "NULLID  "
    char package[8];       // "SQLL16N3"
    char token[8];         // consistency token
    char level[8];         // "01111   "
} cli_program_id;

// 16-byte runtime-info block stored right after each program id.
typedef struct cli_runtime_info {
    char     eye[8];       // "SQLARTIN"
    uint16_t version;      // 2
    uint16_t wchar_type;   // 0, or SQL_WCHARTYPE in the dynamic packages
    char     blanks[4];
} cli_runtime_info;
#pragma pack(pop)

// One host variable of a static statement (natural 64-bit layout).
typedef struct rt_host_var {
    uint16_t sqltype;      // SQLDA type code
    uint32_t length;       // bytes; for NUL-terminated strings the buffer size
    void*    data;
    int16_t* indicator;    // null except for nullable outputs
} rt_host_var;

// SQL descriptor area: header then variable slots (natural 64-bit layout).
#define CLI_SQLDA_EYE "SQLDA   "
typedef struct cli_sqlvar {
    int16_t  sqltype;      // SQLDA type; low bit = nullable
    int16_t  sqllen;       // DECIMAL: precision low byte, scale high byte
    void*    sqldata;      // after DESCRIBE: the column's code page
    int16_t* sqlind;
    int16_t  namelen;
    char     name[30];
} cli_sqlvar;

// Extended view of a slot (index sqld + i of a doubled area), same size.
typedef struct cli_sqlvar_ext {
    uint32_t length;       // large-object length
    uint32_t reserved;
    uint32_t* data_length; // receives the actual data length
    char     unused[sizeof(cli_sqlvar) - 16];
} cli_sqlvar_ext;

typedef struct cli_sqlda {
    char     sqldaid[8];   // "SQLDA   "; byte 6 '2' when doubled
    int32_t  sqldabc;      // total size in bytes
    int16_t  sqln;         // capacity
    int16_t  sqld;         // in use
    cli_sqlvar sqlvar[1];  // sqln slots
} cli_sqlda;

#define CLI_SQLDA_HEADER_SIZE offsetof(cli_sqlda, sqlvar)
#define CLI_SQLDA_SIZE(n) (CLI_SQLDA_HEADER_SIZE + (size_t)(n) * sizeof(cli_sqlvar))

// Runtime diagnostic of one sub-statement of a compound or array request
// (byte layout fixed: statement at 8, sqlcode at 60, SQLSTATE at 64,
// tokens at 112).
#pragma pack(push, 1)
typedef struct rt_diag_header {
    uint32_t reserved0[2];
    uint32_t statement;        // sub-statement number (1-based)
    char     reserved1[48];
    int32_t  sqlcode;
    char     sqlstate[5];
    char     reserved2[41];
    int16_t  tokens_length;    // bytes of tokens in use
    char     tokens[70];       // separated by 0xFF
} rt_diag_header;
#pragma pack(pop)

typedef struct rt_diag_list {
    int32_t          reserved;
    int32_t          count;
    rt_diag_header** records;
} rt_diag_list;

// One entry of the local database directory.
typedef struct rt_db_dir_entry {
    char alias[9];
    char database[9];
    char comment[31];
    char file[256];
    char personality[33];
    char authentication[17];
} rt_db_dir_entry;

// Chained section records of the runtime (the static package's section list).
typedef struct rt_section_record {
    struct rt_section_record* next;
    cli_program_id*           program;
    uint16_t                  section;
    uint16_t                  reserved;
} rt_section_record;

// Client connection setting pair.
typedef struct rt_client_setting {
    uint16_t setting;
    uint16_t value;
} rt_client_setting;

// ---------------------------------------------------------------------------
// Runtime call sequence.
// ---------------------------------------------------------------------------
#define CLI_LIST_SQLDA  1
#define CLI_LIST_INPUT  2
#define CLI_LIST_OUTPUT 3

int rtStartCall(const cli_program_id* program, const cli_runtime_info* info, SQLCA* sqlca);
int rtAllocHostVars(uint16_t list_id, uint16_t count, uint16_t statement, uint32_t flags);
int rtSetHostVars(uint16_t list_id, uint16_t first, uint16_t count, rt_host_var* vars, uint32_t flags);
int rtUseSqlda(uint16_t list_id, cli_sqlda* sqlda, uint32_t flags);
int rtSetStatementText(uint32_t flags, const char* text, uint32_t reserved);
int rtAddCompoundStatement(uint16_t call_type, uint16_t section, uint16_t input_list,
                           uint32_t reserved1, uint32_t reserved2);
int rtCall(uint16_t call_type, uint16_t section, uint16_t input_list,
           uint16_t output_list, uint32_t flags);
int rtStopCall(uint32_t flags);

int rtSetAsyncOutstanding(uint8_t outstanding);
int rtGetSectionList(rt_section_record** out);

// ---------------------------------------------------------------------------
// Contexts and the process semaphore. Context ids are 32-bit ids.
// ---------------------------------------------------------------------------
int rtInitAppEnvironment(int32_t kind);       // 0, or -1445 in a forked child
int rtSetContextType(int32_t type);
int rtBeginContext(uint32_t* context, int32_t option, int32_t reserved, SQLCA* sqlca);
int rtEndContext(uint32_t* context, int32_t reserved1, int32_t reserved2, SQLCA* sqlca);
int rtGetCurrentContext(uint32_t* out, int32_t reserved, SQLCA* sqlca);
int rtAttachContext(uint32_t context, int32_t reserved, SQLCA* sqlca);
int rtDetachContext(uint32_t context, int32_t reserved, SQLCA* sqlca);
int rtInterruptContext(uint32_t context, int32_t reserved, SQLCA* sqlca);
int rtAcquireSemaphore(void);
int rtReleaseSemaphore(void);

// ---------------------------------------------------------------------------
// Client settings and connections.
// ---------------------------------------------------------------------------
int rtQueryClientSettings(rt_client_setting* settings, uint16_t count, SQLCA* sqlca);
int rtSetClientSettings(const rt_client_setting* settings, uint16_t count, SQLCA* sqlca);
int rtInitClient(void);
int rtGetConnectionHandle(uint32_t* out);
int rtSetConnectionHandle(uint32_t handle);
int rtInUnitOfWork(void);
int rtGetInstanceName(char name[8], SQLCA* sqlca);

// ---------------------------------------------------------------------------
// Local database directory. sqlcode +1057 on open: empty directory.
// ---------------------------------------------------------------------------
int rtOpenDbDirScan(const char* path, uint16_t* scan, uint16_t* count, SQLCA* sqlca);
int rtGetNextDbDirEntry(uint16_t scan, rt_db_dir_entry** entry, SQLCA* sqlca);
int rtCloseDbDirScan(uint16_t scan, SQLCA* sqlca);

// ---------------------------------------------------------------------------
// Procedure result sets.
// ---------------------------------------------------------------------------
int rtResultSetsBegin(uint32_t handle);
int rtResultSetsEnd(uint32_t handle, int32_t option);
int rtGetResultSetInfo(void* info, void* columns, int32_t index, int32_t* count);

// ---------------------------------------------------------------------------
// Diagnostics of compound and array requests.
// ---------------------------------------------------------------------------
rt_diag_list* rtGetDiagList(void);
int rtDiagToSqlca(const rt_diag_header* diag, SQLCA* sqlca);
void rtFreeDiagList(rt_diag_list* list);

#ifdef __cplusplus
}
static_assert(sizeof(SQLCA) == 136, "SQLCA layout");
static_assert(sizeof(cli_program_id) == 40, "program id layout");
static_assert(sizeof(cli_runtime_info) == 16, "runtime info layout");
static_assert(offsetof(rt_diag_header, sqlcode) == 60, "diag layout");
static_assert(offsetof(rt_diag_header, sqlstate) == 64, "diag layout");
static_assert(offsetof(rt_diag_header, tokens) == 112, "diag layout");
static_assert(sizeof(cli_sqlvar_ext) == sizeof(cli_sqlvar), "sqlvar views");
#endif
