// vyrsys: operating-system services of the client runtime.
// Memory blocks, latches, files, loadable modules, process id, code page,
// environment variables, instance path, upper-casing, message catalogues,
// SQLCA message text, number-text conversions and the trace service.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// SQLCA: the 136-byte outcome record of every runtime call.
// ---------------------------------------------------------------------------
#pragma pack(push, 1)
typedef struct SQLCA {
    char     sqlcaid[8];
    int32_t  sqlcabc;
    int32_t  sqlcode;
    int16_t  sqlerrml;
    char     sqlerrmc[70];   // tokens, each ended by 0xFF
    char     sqlerrp[8];
    int32_t  sqlerrd[6];
    char     sqlwarn[11];
    char     sqlstate[5];
} SQLCA;
#pragma pack(pop)

#define SQLCA_TOKEN_SEPARATOR '\xFF'

// ---------------------------------------------------------------------------
// Trace service. Called only when word 0 of trcMask (vyrwint.h) is non-zero.
// Probe id = kind << 24 | component << 16 | function << 8 | probe number.
// ---------------------------------------------------------------------------
int osTraceEntry(uint32_t component, uint32_t function);
int osTraceExit(uint32_t component, uint32_t function, int32_t result);
int osTraceData(uint32_t probe, uint32_t len1, const void* data1);
int osTraceData2(uint32_t probe, uint32_t len1, const void* data1,
                 uint32_t len2, const void* data2);
int osTraceData3(uint32_t probe, uint32_t len1, const void* data1,
                 uint32_t len2, const void* data2,
                 uint32_t len3, const void* data3);

// ---------------------------------------------------------------------------
// Memory blocks. Non-zero result = failure.
// ---------------------------------------------------------------------------
#define OS_MEM_POOL_DRIVER 0x2A   // the driver's one fixed pool identifier
int osAllocMemBlock(uint32_t pool, size_t size, uint32_t flags, void** out);
int osFreeMemBlock(uint32_t pool, void* block);

// ---------------------------------------------------------------------------
// Latches: zero the block before osLatchInit(latch, 1). Acquire blocks until
// the latch is free. Non-zero result = failure. Sized for a real mutex.
// ---------------------------------------------------------------------------
typedef struct os_latch {
    unsigned char opaque[64] __attribute__((aligned(16)));
} os_latch;

int osLatchInit(os_latch* latch, int kind);
int osLatchAcquire(os_latch* latch);
int osLatchRelease(os_latch* latch);
int osLatchTerm(os_latch* latch);

// ---------------------------------------------------------------------------
// Files. Mode bits combine; OS_FILE_APPEND_CREATE (9) is what the driver
// passes for its trace and timer files. New files get mode 0600.
// ---------------------------------------------------------------------------
#define OS_FILE_WRITE          0x1
#define OS_FILE_READ           0x2
#define OS_FILE_TRUNCATE       0x4
#define OS_FILE_CREATE         0x8
#define OS_FILE_APPEND_CREATE  (OS_FILE_CREATE | OS_FILE_WRITE)
int osOpenFile(const char* path, uint32_t mode, uint32_t flags, uint32_t* handle);
int osWriteFile(uint32_t handle, const void* data, uint32_t length, uint32_t* written);
int osCloseFile(uint32_t handle);
int osDeleteFile(const char* path);

// ---------------------------------------------------------------------------
// Loadable modules.
// ---------------------------------------------------------------------------
typedef struct os_module {
    char  file_name[256];
    void* handle;
} os_module;
int osLoadModule(os_module* module, uint32_t flags);
int osResolveEntryPoint(uint32_t flags, os_module* module, const char* name, void** out);
int osUnloadModule(os_module* module);

// ---------------------------------------------------------------------------
// Process, code page, environment, instance.
// ---------------------------------------------------------------------------
uint32_t osGetProcessId(void);

// The code page is the 32-bit word at byte 4 of the block.
typedef struct os_codepage_info {
    uint32_t country;
    uint32_t code_page;
    uint32_t reserved[2];
} os_codepage_info;
int osGetCodePage(os_codepage_info* out);

// *out := the variable's value (owned by the process environment) or null
// when the variable is unset. Result 0.
int osGetEnvVar(const char* name, char** out);

// Directory of the default instance, without a trailing separator.
int osGetInstancePath(uint32_t flags, char* out, uint32_t out_size);

// Upper-cases length bytes in place; double-byte aware. Code page 0 = the
// process code page.
int osToUpper(uint32_t length, uint32_t code_page, char* buffer);

// ---------------------------------------------------------------------------
// Message catalogues: vyrcli.mo (driver messages), vyrsql.mo (server
// messages), vyrstt.mo (SQLSTATE texts).
// ---------------------------------------------------------------------------
// Text of message `number`, NUL-terminated; *out_len receives its length.
// Negative result = failure.
int osGetMessage(const char* catalogue, int32_t number, int32_t reserved1, int32_t reserved2,
                 char* buffer, uint32_t buffer_size, uint16_t* out_len, int32_t reserved3);

// Message text of the SQLCA's sqlcode with its tokens. Result: the text's
// length, negative on failure.
int osFormatSqlcaMessage(char* buffer, uint32_t buffer_size, int32_t flags,
                         const char* catalogue, const SQLCA* sqlca);

// Resets the SQLCA to sqlcode 0 (eye-catcher and size set).
void osInitSqlca(SQLCA* sqlca);

// ---------------------------------------------------------------------------
// Number-text conversion. Non-zero result = bad text or overflow.
// Packed decimal: precision digits, sign in the low nibble of the last byte
// (0xC positive, 0xD negative), (precision / 2 + 1) bytes.
// ---------------------------------------------------------------------------
int osTextToDecimal(const char* text, uint32_t length, uint8_t* packed,
                    uint16_t precision, uint16_t scale);
int osTextToDouble(const char* text, uint32_t length, double* out);
int osTextToLong(const char* text, uint32_t length, int32_t* out);
int osDecimalToText(const uint8_t* packed, uint16_t precision, uint16_t scale,
                    char* out, uint32_t out_size);
int osDoubleToText(double value, char* out, uint32_t out_size);

#ifdef __cplusplus
}
#endif
