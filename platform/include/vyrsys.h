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
    char sqlcaid[8];
    int32_t sqlcabc;
    int32_t sqlcode;
    int16_t sqlerrml;
    char sqlerrmc[70];  // tokens, each ended by 0xFF
    char sqlerrp[8];
    int32_t sqlerrd[6];
    char sqlwarn[11];
    char sqlstate[5];
} SQLCA;
#pragma pack(pop)

#define SQLCA_TOKEN_SEPARATOR '\xFF'

// ---------------------------------------------------------------------------
// Trace service. Called only when word 0 of trcMask (vyrwint.h) is non-zero.
// Probe id = kind << 24 | component << 16 | function << 8 | probe number.
// Records (with thread id and time) go to a binary ring file, by default
// $VYRINSTANCE/vyrtrace.trc ($VYRTRACEFILE names another; $VYRTRACERECORDS
// its size in records, default 8192), opened at the first call; the newest
// records overwrite the oldest. Data beyond 72 bytes a record is cut. The
// tool `vyrtrace [file]` prints the ring. Result 0, -1 when there is no
// ring (tracing then costs nothing more and the caller need not care).
// ---------------------------------------------------------------------------
int osTraceEntry(uint32_t component, uint32_t function);
int osTraceExit(uint32_t component, uint32_t function, int32_t result);
int osTraceData(uint32_t probe, uint32_t len1, const void* data1);
int osTraceData2(uint32_t probe, uint32_t len1, const void* data1, uint32_t len2,
                 const void* data2);
int osTraceData3(uint32_t probe, uint32_t len1, const void* data1, uint32_t len2, const void* data2,
                 uint32_t len3, const void* data3);

// ---------------------------------------------------------------------------
// Memory blocks from the process heap; the pool id is not used. Size 0
// gives a block that can be freed. Non-zero result = failure (*out null).
// ---------------------------------------------------------------------------
#define OS_MEM_POOL_DRIVER 0x2A  // the driver's one fixed pool identifier
int osAllocMemBlock(uint32_t pool, size_t size, uint32_t flags, void** out);
int osFreeMemBlock(uint32_t pool, void* block);

// ---------------------------------------------------------------------------
// Latches: zero the block before osLatchInit(latch, 1). Acquire blocks until
// the latch is free. Non-zero result = failure. A pthread mutex (not
// recursive) lives inside the block; a latch must not be copied or moved
// between init and term.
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
// passes for its trace and timer files. New files get mode 0600. Writing
// always appends (also through several handles on one file); TRUNCATE
// (with WRITE) empties the file at open; without CREATE a missing file is
// not made. Handles are small ids (slot + 1, never 0), re-used after close.
// osWriteFile writes all `length` bytes or fails (*written = bytes done).
// ---------------------------------------------------------------------------
#define OS_FILE_WRITE 0x1
#define OS_FILE_READ 0x2
#define OS_FILE_TRUNCATE 0x4
#define OS_FILE_CREATE 0x8
#define OS_FILE_APPEND_CREATE (OS_FILE_CREATE | OS_FILE_WRITE)
int osOpenFile(const char* path, uint32_t mode, uint32_t flags, uint32_t* handle);
int osWriteFile(uint32_t handle, const void* data, uint32_t length, uint32_t* written);
int osCloseFile(uint32_t handle);
int osDeleteFile(const char* path);

// File descriptors of files read or written whole. Both open without
// blocking, so a FIFO in a file's place never stalls the caller, accept
// regular files only, and give a blocking, close-on-exec descriptor, or -1
// with errno: ENOENT for a missing file, EINVAL for one that is not a
// regular file, or the open's own errno.
// osOpenRegularFile reads; a file larger than max_size bytes (0: any size)
// is EFBIG.
int osOpenRegularFile(const char* path, uint64_t max_size);
// osOpenPrivateAppend appends, creating a missing file; a symbolic link in
// the file's place is ELOOP, never followed. The file has mode 0600 from
// then on (one whose mode cannot be changed is EPERM).
int osOpenPrivateAppend(const char* path);

// ---------------------------------------------------------------------------
// Loadable modules (dlopen of file_name as given, NUL-terminated within
// its 256 bytes; which names are acceptable is the caller's decision).
// ---------------------------------------------------------------------------
typedef struct os_module {
    char file_name[256];
    void* handle;
} os_module;
int osLoadModule(os_module* module, uint32_t flags);
int osResolveEntryPoint(uint32_t flags, os_module* module, const char* name, void** out);
int osUnloadModule(os_module* module);

// ---------------------------------------------------------------------------
// Process, code page, environment, instance.
// ---------------------------------------------------------------------------
uint32_t osGetProcessId(void);

// The code page is the 32-bit word at byte 4 of the block: $VYRCODEPAGE if
// it is a number, else from the character set of the first of LC_ALL,
// LC_CTYPE, LANG that is set: UTF-8 1208; C, POSIX, ISO-8859-1 and a locale
// without character set 819; Shift_JIS, SJIS, CP943 943; CP1252 1252, CP850
// 850, CP437 437; other sets 819. Nothing set: 819.
typedef struct os_codepage_info {
    uint32_t country;
    uint32_t code_page;
    uint32_t reserved[2];
} os_codepage_info;
int osGetCodePage(os_codepage_info* out);

// *out := the variable's value (owned by the process environment) or null
// when the variable is unset. Result 0.
int osGetEnvVar(const char* name, char** out);

// Directory of the default instance, without a trailing separator:
// $VYRINSTANCE if set and not empty, else $HOME/vyrinst. Fails (empty out)
// when neither is set or the path does not fit.
int osGetInstancePath(uint32_t flags, char* out, uint32_t out_size);

// Upper-cases length bytes in place; double-byte aware. Code page 0 = the
// process code page. 819: ASCII and the Latin-1 letters; 1252 also its
// letters in 0x80-0x9F; 1208: ASCII and the Latin-1 range (U+00E0-U+00FE,
// U+00FF -> U+0178, U+00B5 -> U+039C), other and malformed sequences left
// alone; 943: single-byte ASCII letters, double-byte characters untouched;
// other pages ASCII letters only. Never changes a character's byte length.
int osToUpper(uint32_t length, uint32_t code_page, char* buffer);

// ---------------------------------------------------------------------------
// Message catalogues: vyrcli.mo (driver messages), vyrsql.mo (server
// messages), vyrstt.mo (SQLSTATE texts).
// ---------------------------------------------------------------------------
// The catalogues are text files NAME.txt for catalogue NAME.mo, found in
// $VYRMSGPATH or else in the "msg" folder beside the runtime library. The
// texts of vyrcli.mo begin with a 10-character message id ("VYR0124E  "),
// those of vyrstt.mo with the 16 characters "SQLSTATE xxxxx: ", those of
// vyrsql.mo with the sqlcode's id ("SRV0805N  ").
//
// Text of message `number`, NUL-terminated and cut to the buffer; *out_len
// (may be null) receives its length. A number without a text is also
// looked up as a five-digit SQLSTATE ("01002" for 1002). Result 0, 1 when
// the text was cut, negative on failure (no catalogue, no such message).
int osGetMessage(const char* catalogue, int32_t number, int32_t reserved1, int32_t reserved2,
                 char* buffer, uint32_t buffer_size, uint16_t* out_len, int32_t reserved3);

// Text of vyrstt.mo for any SQLSTATE (5 characters, "S1009" too); results
// as osGetMessage.
int osGetSqlstateMessage(const char* sqlstate, char* buffer, uint32_t buffer_size,
                         uint16_t* out_len);

// Message text of the SQLCA's sqlcode with its tokens (sqlerrmc, each token
// ended by 0xFF, sqlerrml bytes) put in for &1, &2 ..., followed by
// " SQLSTATE=" and the SQLCA's SQLSTATE unless that is blank. A code without
// a text of its own gets a general text that shows the code and the tokens.
// Result: the text's length (cut to the buffer, NUL-terminated); negative
// when the catalogue cannot be read (the buffer then still holds the
// general text).
int osFormatSqlcaMessage(char* buffer, uint32_t buffer_size, int32_t flags, const char* catalogue,
                         const SQLCA* sqlca);

// Resets the SQLCA to sqlcode 0 (eye-catcher and size set).
void osInitSqlca(SQLCA* sqlca);

// ---------------------------------------------------------------------------
// Number-text conversion. Text may carry leading and trailing blanks and a
// sign; a NUL within `length` ends it. Result 0, OS_CONV_BAD_TEXT or
// OS_CONV_OVERFLOW.
// Packed decimal: precision digits, sign in the low nibble of the last byte
// (0xC positive, 0xD negative), (precision / 2 + 1) bytes; an even
// precision starts with a zero nibble. At most 31 digits (16 bytes).
// ---------------------------------------------------------------------------
#define OS_CONV_OK 0
#define OS_CONV_BAD_TEXT (-1)
#define OS_CONV_OVERFLOW (-29881)

#ifdef __cplusplus
#define OS_DEFAULT_ARG(value) = value
#else
#define OS_DEFAULT_ARG(value)
#endif

// "[+-]digits[.digits]" into packed decimal with the text's own precision
// and scale: *precision := significant whole digits + fraction digits (at
// least 1), *scale := fraction digits (trailing fraction zeros are dropped
// only when needed to fit 31 digits). Either out pointer may be null. More
// than 31 digits, or more bytes than packed_size: OS_CONV_OVERFLOW.
int osTextToDecimal(const char* text, uint32_t length, uint8_t* packed, uint32_t packed_size,
                    uint16_t* precision, uint16_t* scale);
// "[+-]digits[.digits][(e|E)[+-]digits]"; out of double range: overflow.
int osTextToDouble(const char* text, uint32_t length, double* out);
// "[+-]digits" into a signed 32-bit value; out of range: overflow.
int osTextToLong(const char* text, uint32_t length, int32_t* out);
// Packed decimal to NUL-terminated text: "-" for a negative non-zero value,
// the whole digits without leading zeros ("0" when there are none), then
// "." and exactly `scale` digits when scale > 0 (-12.50, 0.05). At most
// precision + 4 bytes with the NUL ("-0.5" of precision 1, scale 1); a
// smaller buffer gives OS_CONV_OVERFLOW; a bad digit or sign nibble
// OS_CONV_BAD_TEXT.
int osDecimalToText(const uint8_t* packed, uint16_t precision, uint16_t scale, char* out,
                    uint32_t out_size);
// The value with `digits` significant digits ("%.*g"; 0 means 17).
// Infinity and NaN: OS_CONV_BAD_TEXT; buffer too small: OS_CONV_OVERFLOW.
int osDoubleToText(double value, char* out, uint32_t out_size, uint32_t digits OS_DEFAULT_ARG(7));

#ifdef __cplusplus
}
#endif
