// The runtime's backend: the server that runs the requests the runtime
// accepts. The runtime records each call (rtStartCall ... rtStopCall), keeps
// the contexts, the links and their current link per context, and at rtCall
// hands the request to the registered backend, one method per operation.
//
// Contract common to every method:
// - `sqlca` arrives initialised (osInitSqlca: sqlcode 0, SQLSTATE "00000");
//   the method writes the whole outcome there (sqlcode, tokens, sqlerrd,
//   sqlwarn, SQLSTATE). The runtime copies it to the caller.
// - Methods never throw; every failure is an SQLCA outcome.
// - A method runs on the calling thread, inside the calling context: the
//   runtime runs one request at a time per context, while requests of other
//   contexts may run at once on other threads. interrupt() may arrive from
//   any thread while a method runs.
// - Requests other than connect() name an open link of this backend (the
//   runtime answers "no current link" itself when the context has none).
// - Pointers in a request (SQLDAs, host-variable data, text) belong to the
//   caller and are valid only until the method returns.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "vyrapp.h"

struct vyr_bind_file;

// One list of a call: host variables (rtAllocHostVars + rtSetHostVars) or an
// SQLDA (rtUseSqlda).
struct rt_call_list {
    uint16_t id = 0;
    uint16_t statement = 0;  // statement number of a host-variable list
    bool has_host_vars = false;
    std::vector<rt_host_var> vars;  // entries as the caller set them
    bool has_sqlda = false;
    cli_sqlda* sqlda = nullptr;  // may be null (DESCRIBE without output)
};

// One sub-statement of a compound request (rtAddCompoundStatement).
struct rt_compound_item {
    uint16_t call_type = 0;  // 24
    uint16_t section = 0;
    uint16_t input_list = 0;           // 0 = none
    cli_sqlda* input_sqlda = nullptr;  // SQLDA of that list when it was added
};

// The request of one rtCall.
struct rt_request {
    uint32_t context = 0;      // context of the calling thread
    uint32_t link = 0;         // link the request runs on
    cli_program_id program{};  // package of the call
    bool has_info = false;     // false for compound requests
    cli_runtime_info info{};
    uint16_t call_type = 0;           // as the caller passed it
    uint16_t section = 0;             // section, or the sub-function
    uint16_t input_list = 0;          // 0 = none
    uint16_t output_list = 0;         // 0 = none
    bool asynchronous = false;        // an asynchronous call type (44-62, 66, 67)
    bool reopen = false;              // OPEN of a cursor the caller marks open (65-68)
    bool alternate = false;           // the alternate form (41, 67, 68)
    bool atomic = false;              // compound: atomic (30, 49)
    bool array_input = false;         // compound: array input (60, 62)
    const char* text = nullptr;       // rtSetStatementText, or null
    std::vector<rt_call_list> lists;  // every list registration, in order given
    std::vector<rt_compound_item> compound;

    // The latest registration of the list with that id, or null. (Compound
    // requests register ids 2 upward again for each sub-statement; their
    // items carry their own SQLDA.)
    const rt_call_list* list(uint16_t id) const {
        for (size_t i = lists.size(); i > 0; --i) {
            if (lists[i - 1].id == id) return &lists[i - 1];
        }
        return nullptr;
    }
};

// CONNECT that opens a link (connect functions 1, 2, 4, 5).
struct rt_connect_request {
    uint32_t context = 0;
    uint32_t link = 0;      // id the runtime gives the new link
    uint16_t function = 0;  // 4 share, 5 share+user, 1 exclusive, 2 exclusive+user
    bool exclusive = false;
    std::string alias;     // blank-trimmed; case as given
    std::string user;      // empty when none
    std::string password;  // exact bytes (blanks kept); empty when none; never log it
};

// Why a link closes.
enum rt_close_reason {
    RT_CLOSE_RESET = 1,    // CONNECT RESET: open work is rolled back
    RT_CLOSE_RELEASE = 2,  // RELEASE of a coordinated link
    RT_CLOSE_LOST = 3,     // the link failed (test hook); roll back
    RT_CLOSE_SHUTDOWN = 4  // backend replaced or process ends
};

class RtBackend {
public:
    virtual ~RtBackend() = default;

    // CONNECT TO an alias. sqlcode >= 0: the link is open under req.link and
    // becomes the context's current link; the SQLCA carries the server facts
    // (sqlerrp, tokens: token1, CCSID, user, database, product text;
    // sqlerrd[0], sqlerrd[1] the expansion factors). Negative: no link.
    virtual void connect(const rt_connect_request& req, SQLCA* sqlca) = 0;

    // CONNECT without a database name: the facts of `link`, as connect()
    // gave them.
    virtual void connectInfo(uint32_t context, uint32_t link, SQLCA* sqlca) = 0;

    // CONNECT without a database name in a context with no link: the facts
    // of the instance's default database, without opening a link. Default:
    // -1024 (no current link).
    virtual void defaultDatabaseInfo(uint32_t context, SQLCA* sqlca);

    // Ends `link` for the reason given; the runtime forgets the link
    // whatever the outcome. For RT_CLOSE_LOST and RT_CLOSE_SHUTDOWN the SQLCA
    // is not read.
    virtual void closeLink(uint32_t link, rt_close_reason reason, SQLCA* sqlca) = 0;

    // PREPARE (27, 51): req.text into req.section of req.program. Output list
    // (when named) receives the description of the result columns; input list
    // 2 (when named) that of the parameter markers. sqlerrd[2] estimated rows,
    // sqlerrd[3] estimated cost.
    virtual void prepare(const rt_request& req, SQLCA* sqlca) = 0;

    // DESCRIBE (22, 50): the output list (1) receives the result columns of a
    // prepared section; the input list (2), when named, the parameters.
    virtual void describe(const rt_request& req, SQLCA* sqlca) = 0;

    // OPEN (26, 47; re-open 65-68): opens the cursor of a prepared section
    // with input list 1 (when named). OPEN of an open cursor is -502 unless
    // req.reopen.
    virtual void open(const rt_request& req, SQLCA* sqlca) = 0;

    // FETCH (25, 46): the next row into the output SQLDA (list 1); +100 at
    // the end.
    virtual void fetch(const rt_request& req, SQLCA* sqlca) = 0;

    // CLOSE (20, 41).
    virtual void close(const rt_request& req, SQLCA* sqlca) = 0;

    // EXECUTE (24, 45) of a prepared section with input list 1 (when named),
    // or of a static section with host-variable lists 2 and 3. sqlerrd[2]
    // rows affected.
    virtual void execute(const rt_request& req, SQLCA* sqlca) = 0;

    // EXECUTE IMMEDIATE (23, 44) of req.text.
    virtual void executeImmediate(const rt_request& req, SQLCA* sqlca) = 0;

    // COMMIT (21) and ROLLBACK (28) of the link's unit of work.
    virtual void commit(const rt_request& req, SQLCA* sqlca) = 0;
    virtual void rollback(const rt_request& req, SQLCA* sqlca) = 0;

    // Compound request (30, 38, 49, 58, 60, 62): req.compound in order, each
    // with its input list. One diagnostic per failed sub-statement goes to
    // *diagnostics (rtGetDiagList gives them to the caller afterwards).
    virtual void compound(const rt_request& req, std::vector<rt_diag_header>* diagnostics,
                          SQLCA* sqlca) = 0;

    // Interrupts the request running in `context` on `link` (0 when the
    // context has no link): it ends with -952 (57014). Called from another
    // thread; must not block on the running request.
    virtual void interrupt(uint32_t context, uint32_t link) = 0;

    // True while `link` has a unit of work open.
    virtual bool inUnitOfWork(uint32_t link) = 0;

    // CALL of a stored procedure (42, 48): procedure name in host-variable
    // list 2, arguments in SQLDA list 1 (when named). Default: not supported.
    virtual void call(const rt_request& req, SQLCA* sqlca);

    // FREE LOCATOR (37): the locator in host-variable list 2. Default: not
    // supported.
    virtual void freeLocator(const rt_request& req, SQLCA* sqlca);

    // Connection control (40) other than SET CONNECTION and RELEASE, which
    // the runtime handles itself. Default: not supported.
    virtual void connection(const rt_request& req, SQLCA* sqlca);

    // Binds the package of a parsed bind file on the database of `link`
    // (vyrabind's bindPackage): sqlcode 0 or +25 on success. Default: not
    // supported.
    virtual void bind(uint32_t context, uint32_t link, const vyr_bind_file& file, SQLCA* sqlca);

    // Result sets of the last CALL on `link` (rtGetResultSetInfo). Returns 0
    // and fills what is asked for (see vyrapp.h), non-zero on failure.
    // Default: no result sets.
    virtual int resultSetInfo(uint32_t link, rt_result_set_info* info,
                              rt_result_set_column** columns, int32_t count, int32_t* out_count);
};

// Makes `backend` the server behind the runtime (null: none). The runtime
// does not own it. Waits until no request runs in the previous backend; the
// links of the previous backend are closed (RT_CLOSE_SHUTDOWN) and
// forgotten. With no backend every rtCall answers
// RT_SQLCODE_SERVER_UNAVAILABLE (-1032, 57019).
void rtRegisterBackend(RtBackend* backend);
RtBackend* rtRegisteredBackend();

// Binds `file` on the calling context's current link through the backend,
// serialised with the context's requests: -1024 without a current link,
// -30081 on a lost one, -1032 with no backend.
void rtBindOnCurrentLink(const vyr_bind_file& file, SQLCA* sqlca);

// True once rtInterruptContext reached `context` during its current request;
// a backend may poll it (for example from a progress handler).
bool rtInterruptRequested(uint32_t context);

// Helpers for outcomes. rtSetSqlcaOutcome resets the SQLCA and sets sqlcode,
// SQLSTATE (five characters) and the tokens (each ended by 0xFF, cut to the
// 70 bytes of sqlerrmc at a token boundary).
void rtSetSqlcaOutcome(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate,
                       const std::vector<std::string_view>& tokens = {});
// The tokens of an SQLCA (sqlerrml bytes of sqlerrmc split at 0xFF).
std::vector<std::string> rtSqlcaTokens(const SQLCA* sqlca);
