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
    char header[8];   // "oAABAGAD" / "oAABBGAD"
    char creator[8];  // "NULLID  "
    char package[8];  // "SQLL16N3"
    char token[8];    // consistency token
    char level[8];    // "01111   "
} cli_program_id;

// 16-byte runtime-info block stored right after each program id.
typedef struct cli_runtime_info {
    char eye[8];          // "SQLARTIN"
    uint16_t version;     // 2
    uint16_t wchar_type;  // 0, or SQL_WCHARTYPE in the dynamic packages
    char blanks[4];
} cli_runtime_info;
#pragma pack(pop)

// One host variable of a static statement (natural 64-bit layout).
typedef struct rt_host_var {
    uint16_t sqltype;  // SQLDA type code
    uint32_t length;   // bytes; for NUL-terminated strings the buffer size
    void* data;
    int16_t* indicator;  // null except for nullable outputs
} rt_host_var;

// SQL descriptor area: header then variable slots (natural 64-bit layout).
#define CLI_SQLDA_EYE "SQLDA   "
typedef struct cli_sqlvar {
    int16_t sqltype;  // SQLDA type; low bit = nullable
    int16_t sqllen;   // DECIMAL: precision low byte, scale high byte
    void* sqldata;    // after DESCRIBE: the column's code page
    int16_t* sqlind;
    int16_t namelen;
    char name[30];
} cli_sqlvar;

// Extended view of a slot (index sqld + i of a doubled area), same size.
typedef struct cli_sqlvar_ext {
    uint32_t length;  // large-object length
    uint32_t reserved;
    uint32_t* data_length;  // receives the actual data length
    char unused[sizeof(cli_sqlvar) - 16];
} cli_sqlvar_ext;

typedef struct cli_sqlda {
    char sqldaid[8];       // "SQLDA   "; byte 6 '2' when doubled
    int32_t sqldabc;       // total size in bytes
    int16_t sqln;          // capacity
    int16_t sqld;          // in use
    cli_sqlvar sqlvar[1];  // sqln slots
} cli_sqlda;

#define CLI_SQLDA_HEADER_SIZE offsetof(cli_sqlda, sqlvar)
#define CLI_SQLDA_SIZE(n) (CLI_SQLDA_HEADER_SIZE + (size_t)(n) * sizeof(cli_sqlvar))

// Byte 6 of the eye-catcher: '2' when every variable in use has its extended
// variable at index sqld + i (a doubled area), a blank otherwise.
#define CLI_SQLDA_DOUBLED_BYTE 6
#define CLI_SQLDA_DOUBLED '2'

// File reference variable (267 bytes, no padding) that the data of a
// file-type variable (SQLDA types 804, 808, 812 and their nullable twins)
// points at.
#define CLI_FILE_NAME_MAX 255
#pragma pack(push, 1)
typedef struct cli_file_ref {
    uint32_t name_length;          // 0 to 255
    uint32_t data_length;          // written as 0
    uint32_t file_options;         // the application's value, passed through
    char name[CLI_FILE_NAME_MAX];  // name_length bytes, not NUL-terminated
} cli_file_ref;
#pragma pack(pop)

// Runtime diagnostic of one sub-statement of a compound or array request
// (byte layout fixed: statement at 8, sqlcode at 60, SQLSTATE at 64,
// tokens at 112).
#pragma pack(push, 1)
typedef struct rt_diag_header {
    uint32_t reserved0[2];
    uint32_t statement;  // sub-statement number (1-based)
    char reserved1[48];
    int32_t sqlcode;
    char sqlstate[5];
    char reserved2[41];
    int16_t tokens_length;  // bytes of tokens in use
    char tokens[70];        // separated by 0xFF
} rt_diag_header;
#pragma pack(pop)

typedef struct rt_diag_list {
    int32_t reserved;
    int32_t count;
    rt_diag_header** records;
} rt_diag_list;

// One entry of the local database directory, as rtGetNextDbDirEntry returns
// it. Text fields are padded with blanks and not NUL-terminated, except
// `file`, which is NUL-terminated (empty: the database's default file in the
// instance directory). Readers take the alias from bytes 0-7, the database
// name from bytes 8-15 and the comment from bytes 64-93.
typedef struct rt_db_dir_entry {
    char alias[8];            // database alias, upper case
    char database[8];         // database name, upper case
    char personality[32];     // personality name, e.g. "ws-b2"
    char authentication[16];  // "SERVER" or "CLIENT"
    char comment[30];         // description
    char reserved[2];
    char file[256];  // path of the database file
} rt_db_dir_entry;

// The runtime's section records (rtGetSectionList): chained blocks, each
// holding `count` chains of section records. A record names the SQLDA the
// runtime keeps for one prepared section; a caller may replace `sqlda` (the
// runtime then uses the new address).
typedef struct rt_section_record {
    cli_program_id* program;  // package of the section
    uint16_t section;
    uint16_t reserved;
    cli_sqlda* sqlda;                // SQLDA kept for the section
    struct rt_section_record* next;  // next record of the chain
} rt_section_record;

typedef struct rt_section_list {
    uint32_t count;                // chains in this block
    struct rt_section_list* next;  // next block, or null
    rt_section_record* chains[1];  // `count` chain heads
} rt_section_list;

// Result sets of a procedure call (natural 64-bit layout).
typedef struct rt_result_set_info {
    char creator[8];  // collection of the package holding the cursor
    char package[8];
    char token[8];     // consistency token
    uint16_t section;  // bit 15: cursor declared WITH HOLD
    uint16_t columns;  // column count in bits 0-14
    char reserved[8];
    void* names;   // column-name area, or null
    void* names2;  // used instead of `names` when set
} rt_result_set_info;

typedef struct rt_result_set_column {
    uint32_t length;   // for 404, 408, 412 the maximum length
    uint16_t sqltype;  // bits 0-14; bit 15: bit data
    uint16_t reserved;
} rt_result_set_column;

// Client connection setting pair. Settings the runtime keeps (process-wide):
//   1 connect type (1 or 2), 2 connection rules (1 or 2), 3 disconnect
//   rule (1 to 3), 4 sync point (1 to 3), 5 connection limit (1 to 32767),
//   6 deferred prepare (2 off, 3 on).
typedef struct rt_client_setting {
    uint16_t setting;
    uint16_t value;
} rt_client_setting;

#define RT_SETTING_CONNECT_TYPE 1
#define RT_SETTING_RULES 2
#define RT_SETTING_DISCONNECT 3
#define RT_SETTING_SYNCPOINT 4
#define RT_SETTING_CONNECTION_LIMIT 5
#define RT_SETTING_DEFERRED_PREPARE 6

// sqlcodes of the runtime's own outcomes (SQLSTATE in brackets).
#define RT_SQLCODE_SERVER_UNAVAILABLE (-1032)  // no server behind the runtime (57019)
#define RT_SQLCODE_NO_CONNECTION (-1024)       // no current link (08003)
#define RT_SQLCODE_LINK_LOST (-30081)          // the link failed (08001)
#define RT_SQLCODE_NO_MEMORY (-10003)          // allocation failed (57011)
#define RT_SQLCODE_SEQUENCE_ERROR (-901)       // call sequence out of order (58004)
#define RT_SQLCODE_BAD_CONTEXT (-1441)         // context id not valid or ended (58004)
#define RT_SQLCODE_CONTEXT_IN_USE (-1442)      // thread attached to another context (58004)
#define RT_SQLCODE_NOT_ATTACHED (-1443)        // thread not attached to that context (58004)
#define RT_SQLCODE_FORKED_CHILD (-1445)        // first use in a forked child
#define RT_SQLCODE_BAD_SETTING (-1434)         // unknown setting or value (58004)
#define RT_SQLCODE_NO_INSTANCE (-1390)         // instance directory unknown (58004)
#define RT_SQLCODE_DIR_EMPTY 1057              // database directory empty (01000)
#define RT_SQLCODE_DIR_END 1014                // no more directory entries (02000)
#define RT_SQLCODE_DIR_BAD_SCAN (-1054)        // scan handle not open (58004)
#define RT_SQLCODE_DIR_FILE_ERROR (-1039)      // directory file unreadable (58031)
#define RT_SQLCODE_CONNECTION_UNKNOWN (-843)   // SET CONNECTION / RELEASE of no link (08003)
#define RT_SQLCODE_INTERRUPTED (-952)          // request interrupted (57014)
#define RT_SQLCODE_SYNCPOINT_REFUSED                            \
    (-30090)  // sync point 2 asked for: no transaction manager \
              // (25000, reason 6 in the first token)
#define RT_SQLCODE_ALREADY_CONNECTED                         \
    (-842)  // coordinated CONNECT to a database the context \
            // already holds a link to (08002)

// sqlcodes of the server's outcomes that the caller acts on.
#define RT_SQLCODE_STILL_EXECUTING 16         // an asynchronous request goes on; call again
#define RT_SQLCODE_NOT_FOUND 100              // no (more) rows (02000)
#define RT_SQLCODE_PACKAGE_REBOUND 25         // bind replaced a package of that token (01000)
#define RT_SQLCODE_CURSOR_NOT_OPEN (-501)     // FETCH or CLOSE of a closed cursor (24501)
#define RT_SQLCODE_CURSOR_OPEN (-502)         // OPEN of an open cursor (24502)
#define RT_SQLCODE_NOT_PREPARED (-514)        // the section holds no prepared statement (26501)
#define RT_SQLCODE_HOST_VAR_INVALID (-804)    // a host variable or SQLDA is unusable (07002)
#define RT_SQLCODE_PACKAGE_NOT_FOUND (-805)   // the package is not bound (51002)
#define RT_SQLCODE_TOKEN_MISMATCH (-818)      // the package has another token (51003)
#define RT_SQLCODE_LOCK_TIMEOUT (-911)        // lock time-out; the work was rolled back (40001)
#define RT_SQLCODE_ARRAY_ROWS_FAILED (-1339)  // rows of an array request failed (56091)

// ---------------------------------------------------------------------------
// Runtime call sequence.
// ---------------------------------------------------------------------------
#define CLI_LIST_SQLDA 1
#define CLI_LIST_INPUT 2
#define CLI_LIST_OUTPUT 3

// Call types: the first argument of rtCall. The second is a section number
// unless said otherwise.
#define CLI_RT_CLOSE 20
#define CLI_RT_COMMIT 21  // section 0
#define CLI_RT_DESCRIBE 22
#define CLI_RT_EXECUTE_IMMEDIATE 23  // text of rtSetStatementText
#define CLI_RT_EXECUTE 24            // also every compound sub-statement
#define CLI_RT_FETCH 25
#define CLI_RT_OPEN 26
#define CLI_RT_PREPARE 27
#define CLI_RT_ROLLBACK 28         // section 0
#define CLI_RT_CONNECT 29          // the second argument is a CLI_RT_CONNECT_ function
#define CLI_RT_COMPOUND_ATOMIC 30  // ends an atomic compound request
#define CLI_RT_FREE_LOCATOR 37     // section 0
#define CLI_RT_COMPOUND 38         // ends a non-atomic compound request
#define CLI_RT_CONNECTION 40       // the second argument is a CLI_RT_CONN_ function
#define CLI_RT_CLOSE_ALT 41        // CLOSE, alternate form
#define CLI_RT_CALL 42             // CALL of a stored procedure
#define CLI_RT_EXECUTE_IMMEDIATE_ASYNC 44
#define CLI_RT_EXECUTE_ASYNC 45
#define CLI_RT_FETCH_ASYNC 46
#define CLI_RT_OPEN_ASYNC 47
#define CLI_RT_CALL_ASYNC 48
#define CLI_RT_COMPOUND_ATOMIC_ASYNC 49
#define CLI_RT_DESCRIBE_ASYNC 50
#define CLI_RT_PREPARE_ASYNC 51
#define CLI_RT_COMPOUND_ASYNC 58
#define CLI_RT_COMPOUND_ARRAY 60  // non-atomic compound with array input
#define CLI_RT_COMPOUND_ARRAY_ASYNC 62
#define CLI_RT_REOPEN 65  // OPEN of a cursor the caller still marks open
#define CLI_RT_REOPEN_ASYNC 66
#define CLI_RT_REOPEN_ASYNC_ALT 67
#define CLI_RT_REOPEN_ALT 68

// Connect functions of CLI_RT_CONNECT (host variables in list 2: alias, and
// for the forms with a user also user and password).
#define CLI_RT_CONNECT_INFO 0  // no alias: the facts of the current link
#define CLI_RT_CONNECT_EXCLUSIVE 1
#define CLI_RT_CONNECT_EXCLUSIVE_USER 2
#define CLI_RT_CONNECT_RESET 3  // ends the current link, rolling back its work
#define CLI_RT_CONNECT_SHARE 4
#define CLI_RT_CONNECT_SHARE_USER 5

// Sub-functions of CLI_RT_CONNECTION (the alias in list 2).
#define CLI_RT_CONN_SET 29      // SET CONNECTION
#define CLI_RT_CONN_RELEASE 23  // RELEASE

// One call, per calling thread: rtStartCall, then the lists (rtAllocHostVars
// directly followed by rtSetHostVars; rtUseSqlda), the text, the compound
// sub-statements, then rtCall and rtStopCall. rtCall writes the outcome to
// the SQLCA given to rtStartCall and returns its sqlcode. A step out of order
// makes rtCall answer RT_SQLCODE_SEQUENCE_ERROR without running anything;
// steps without a started call return -1. A started call that a new
// rtStartCall interrupts is dropped and the new call fails at rtCall.

int rtStartCall(const cli_program_id* program, const cli_runtime_info* info, SQLCA* sqlca);
int rtAllocHostVars(uint16_t list_id, uint16_t count, uint16_t statement, uint32_t flags);
int rtSetHostVars(uint16_t list_id, uint16_t first, uint16_t count, rt_host_var* vars,
                  uint32_t flags);
int rtUseSqlda(uint16_t list_id, cli_sqlda* sqlda, uint32_t flags);
int rtSetStatementText(uint32_t flags, const char* text, uint32_t reserved);
int rtAddCompoundStatement(uint16_t call_type, uint16_t section, uint16_t input_list,
                           uint32_t reserved1, uint32_t reserved2);
int rtCall(uint16_t call_type, uint16_t section, uint16_t input_list, uint16_t output_list,
           uint32_t flags);
int rtStopCall(uint32_t flags);

int rtSetAsyncOutstanding(uint8_t outstanding);
int rtGetSectionList(rt_section_list** out);  // list owned by the runtime

// ---------------------------------------------------------------------------
// Contexts and the process semaphore. Context ids are 32-bit ids handed out
// by the runtime; 0 is none. rtBeginContext option 1 creates a context only;
// option 0 creates it and attaches the calling thread. rtSetContextType(1):
// a thread not attached has no current context (rtGetCurrentContext gives 0
// with sqlcode 0); type 0 (the start): it works in the process context.
// A thread stays in its context until it detaches or the context ends.
// rtAcquireSemaphore blocks until the calling thread holds the semaphore
// (a holder may take it again; each acquire needs its release);
// rtReleaseSemaphore by a thread that does not hold it gives -1.
// ---------------------------------------------------------------------------
int rtInitAppEnvironment(int32_t kind);  // 0, or -1445 in a forked child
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
int rtGetInstanceName(char name[8], SQLCA* sqlca);  // 8 bytes, blank-padded, no NUL

// ---------------------------------------------------------------------------
// Local database directory. sqlcode +1057 on open: empty directory (no scan
// opened, *scan 0). path null or empty: the instance directory; else the
// directory that holds the directory file. *entry stays valid until the
// scan is closed. +1014 after the last entry.
// ---------------------------------------------------------------------------
int rtOpenDbDirScan(const char* path, uint16_t* scan, uint16_t* count, SQLCA* sqlca);
int rtGetNextDbDirEntry(uint16_t scan, rt_db_dir_entry** entry, SQLCA* sqlca);
int rtCloseDbDirScan(uint16_t scan, SQLCA* sqlca);

// ---------------------------------------------------------------------------
// Procedure result sets.
// ---------------------------------------------------------------------------
// rtResultSetsBegin gives a result-set handle (non-zero); rtResultSetsEnd
// ends it. rtGetResultSetInfo(null, null, 0, &n): number of sets of the last
// CALL; (info, null, m, &n): the first m records; (null, columns, m, null):
// the columns of the first m sets, columns[i] sized by info[i].columns.
int rtResultSetsBegin(uint32_t* handle);
int rtResultSetsEnd(uint32_t handle, int32_t option);
int rtGetResultSetInfo(rt_result_set_info* info, rt_result_set_column** columns, int32_t count,
                       int32_t* out_count);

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
static_assert(offsetof(rt_db_dir_entry, database) == 8, "directory entry layout");
static_assert(offsetof(rt_db_dir_entry, comment) == 64, "directory entry layout");
static_assert(sizeof(rt_result_set_column) == 8, "result-set column layout");
#endif
