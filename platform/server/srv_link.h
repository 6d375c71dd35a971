// A link of the local server: one SQLite connection per CONNECT, with its
// special registers, the prepared sections of each package copy, open
// cursors, large-object locators and an asynchronous request slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "srv_catalog.h"
#include "srv_catalog_views.h"
#include "srv_database.h"
#include "srv_functions.h"
#include "srv_outcome.h"
#include "srv_translate.h"
#include "srv_values.h"
#include "vyrapp.h"

namespace vyrsrv {

// Outcome of one entry of a non-atomic compound request.
struct RowDiagnostic {
    uint32_t statement;  // 1-based entry number
    int32_t sqlcode;
    char sqlstate[5];
    std::string tokens;  // 0xFF separated
};

// One entry of a compound request: a section and its input SQLDA (or null).
struct CompoundEntry {
    uint16_t section;
    cli_sqlda* input;
};

class Link final : public FunctionHost, public CatalogHost {
public:
    // CONNECT to a cataloged database. Null on failure with the SQLCA set:
    // -1013 unknown alias, -1031 database or system file missing or not
    // readable and writable, -1034 one of them damaged or not a database,
    // -1035 in use (exclusive mode), -10002 user or password wrong.
    static Link* connect(const std::string& instance, const std::string& alias,
                         const std::string& user, const std::string& password, bool exclusive,
                         SQLCA* ca);
    // CONNECT to a directory entry whose file is given (databaseFilePath).
    static Link* open(const rt_db_dir_record& entry, const std::string& user,
                      const std::string& password, bool exclusive, SQLCA* ca);
    ~Link() override;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // The facts CONNECT returns (tokens, sqlerrp, sqlerrd), for this link.
    void connectFacts(SQLCA* ca) const;
    // CONNECT RESET / RELEASE: open work is rolled back, cursors closed.
    int reset(SQLCA* ca);

    // Package check of every call that names one: -805 not bound, -818 token.
    int checkPackage(const cli_program_id& pgm, SQLCA* ca) {
        return checkedPackage(pgm, ca) ? 0 : ca->sqlcode;
    }
    // The package was bound again on this database: the next call reads it
    // anew (a new token makes the old one stale).
    void packageRebound(const std::string& creator, const std::string& name);

    int prepare(const cli_program_id& pgm, uint16_t section, const char* text, cli_sqlda* out,
                cli_sqlda* in, SQLCA* ca);
    int describe(const cli_program_id& pgm, uint16_t section, cli_sqlda* out, cli_sqlda* in,
                 SQLCA* ca);
    int open(const cli_program_id& pgm, uint16_t section, cli_sqlda* in, bool reopen, SQLCA* ca);
    int fetch(const cli_program_id& pgm, uint16_t section, cli_sqlda* out, SQLCA* ca);
    int close(const cli_program_id& pgm, uint16_t section, SQLCA* ca);
    int execute(const cli_program_id& pgm, uint16_t section, cli_sqlda* in, SQLCA* ca);
    int executeImmediate(const cli_program_id& pgm, const char* text, SQLCA* ca);
    // A bound static section run with host variables: `in` carries the
    // input list (may be null); with `out` the section's single row goes
    // there (+100 when there is none). SET sections take their value from
    // the first input variable.
    int executeStatic(const cli_program_id& pgm, uint16_t section, cli_sqlda* in, cli_sqlda* out,
                      SQLCA* ca);
    int commit(SQLCA* ca);
    int rollback(SQLCA* ca);
    // CALL of a stored procedure through a CALL section of the package:
    // `name` as the caller passed it, `args` the SQLDA of the arguments
    // (null: none). OUT and INOUT values go back into `args`; the cursors
    // the procedure returns stay open as its result sets (sqlcode +466, or
    // +464 beyond its DYNAMIC RESULT SETS).
    int call(const cli_program_id& pgm, uint16_t section, const std::string& name, cli_sqlda* args,
             SQLCA* ca);
    // Host and midrange servers hand the warnings of a CALL that are their
    // family's own (16, 464, 466) to the client as +965, that code its
    // first token.
    bool wrapsCallWarnings() const;
    // The result sets of the last CALL, as rtGetResultSetInfo gives them.
    int resultSetInfo(rt_result_set_info* info, rt_result_set_column** columns, int32_t count,
                      int32_t* out_count);
    // Atomic: one savepoint, the first failure undoes all. Non-atomic: every
    // entry runs; failures give -1339 with one diagnostic per failing entry.
    int compound(const cli_program_id& pgm, const std::vector<CompoundEntry>& entries, bool atomic,
                 SQLCA* ca, std::vector<RowDiagnostic>* diagnostics);

    // Asynchronous requests: the work runs on a worker thread; the SQLCA
    // says 16 until it has ended. A second call while outstanding polls.
    int startAsync(std::function<int(SQLCA*)> work, SQLCA* ca);
    int pollAsync(SQLCA* ca);
    bool asyncOutstanding() const { return async_active_.load(std::memory_order_acquire); }
    // Ends the running request with -952 (safe from any thread).
    void interrupt();

    // Static-statement services: locators and registers.
    int locatorLength(uint32_t locator, int32_t* length, int16_t* indicator, SQLCA* ca);
    int freeLocator(uint32_t locator, SQLCA* ca);
    int setRegister(const std::string& name, const std::string& value, SQLCA* ca);
    std::string specialRegister(const std::string& name) override;

    bool inUnitOfWork() const { return in_txn_; }
    bool exclusive() const { return exclusive_; }
    const std::string& user() const { return user_; }
    const rt_db_dir_record& entry() const { return entry_; }
    const rt_personality& personality() const { return *personality_; }
    sqlite3* handle() const { return db_; }

    bool cursorRowid(const std::string& cursor, int64_t& rowid, int& sqlcode,
                     const char*& sqlstate) override;

    // The catalog's view of the link (srv_link_catalog.cpp).
    std::string catalogUser() override { return user_; }
    std::string catalogSchema() override;
    int describeQuery(const std::string& sql, std::vector<CatalogColumn>* columns,
                      SQLCA* ca) override;
    CatalogFamily catalogFamily() const { return family_; }

private:
    struct Column {
        DeclType decl;
        int16_t sqltype;  // nullable bit included
        int16_t sqllen;
        uint32_t code_page;
        uint32_t lob_length;
        std::string name;
    };
    struct Section {
        uint16_t number = 0;
        bool hold = false;
        int isolation = 2;
        sqlite3_stmt* stmt = nullptr;
        Translation tr;
        std::vector<Column> columns;
        bool prepared = false;
        bool open = false;
        bool at_end = false;
        bool positioned = false;
        int visible = 0;
        std::vector<std::string> bound_text;  // converted input values while a statement runs
        std::string result_names;             // column names of a procedure's result set
    };
    struct PackageState {
        PackageDef def;
        bool bound = false;
        bool reread = false;  // bound again since it was read
        std::vector<std::unique_ptr<Section>> sections;
    };

    // A result set of the last CALL: the cursor's package (creator, name,
    // token), its section (bit 15: WITH HOLD) and its columns.
    struct ReturnedSet {
        char package[24];
        uint16_t section = 0;
        std::vector<rt_result_set_column> columns;
        const std::string* names = nullptr;
    };
    friend class ProcedureRun;

    Link() = default;
    void stamp(SQLCA* ca) const;
    PackageState* package(const cli_program_id& pgm);
    PackageState* lookupPackage(const cli_program_id& pgm);
    Section* section(PackageState* pkg, uint16_t number, bool create);
    int prepareSection(PackageState* pkg, Section& s, const char* text, SQLCA* ca);
    void describeColumns(Section& s);
    DeclType resolveHint(const TypeHint& h, const Translation& tr) const;
    int fillOutput(const Section& s, cli_sqlda* out, SQLCA* ca) const;
    void fillInput(const Section& s, cli_sqlda* in) const;
    // in_place: the statement runs to its end within this call (the
    // caller's buffers are bound where they lie)
    bool bindInput(Section& s, cli_sqlda* in, SQLCA* ca, bool in_place = false);
    int runStatement(Section& s, cli_sqlda* in, SQLCA* ca);
    // The catalog of the link's family: its functions, its tables in the
    // database, the names its statements translate with. An SQLite code.
    int setUpCatalog();
    // DDL and the statements only the catalog runs, recorded in the
    // catalog in the same unit of work.
    int runCatalogStatement(Section& s, SQLCA* ca);
    // Three-part names name this server; false with -950 for another.
    bool locationsKnown(const Translation& tr, SQLCA* ca) const;
    bool isThisServer(const std::string& location) const;
    // What the catalog reads of DDL and its own statements, checked before
    // SQLite sees the statement; *alone for an alias or synonym of another
    // server's table, which has no SQLite object. False with the SQLCA set.
    bool catalogReadable(const Translation& tr, bool* alone, SQLCA* ca);
    // The declared type of a column reference to a family catalog table.
    bool catalogHintType(const TypeHint& h, const Translation& tr, DeclType* type) const;
    int runSpecial(const Translation& tr, SQLCA* ca);
    bool beginWork(SQLCA* ca);
    // CREATE and DROP PROCEDURE, in the unit of work.
    int procedureDdl(const std::string& text, SQLCA* ca);
    // The package that holds a procedure's cursors, present as bound.
    PackageState* procedurePackage(const std::string& creator, const std::string& name,
                                   const std::string& token);
    // VALUES LENGTH(:locator) of a static section: the length of the value
    // a locator holds, in its own units. False when the section is another.
    bool locatorLengthSection(const PackageState& pkg, uint16_t section, cli_sqlda* in,
                              cli_sqlda* out, SQLCA* ca);
    void stepFailed(int rc, SQLCA* ca, const ErrorContext& ctx);
    void closeCursors(bool keep_hold);
    void syncTransactionState();
    Section* findCursor(const std::string& name);
    static int progress(void* self);
    // The package the program id names when it is bound with that token;
    // else null with -805 or -818 in the SQLCA.
    PackageState* checkedPackage(const cli_program_id& pgm, SQLCA* ca);
    // The start of a call that names a package: the SQLCA stamped with this
    // link's facts, no interrupt pending for a request (unless the
    // asynchronous one runs), the package checked.
    PackageState* beginCall(const cli_program_id& pgm, SQLCA* ca, bool request = true);

    sqlite3* db_ = nullptr;
    int lock_fd_ = -1;
    bool exclusive_ = false;
    bool in_txn_ = false;
    rt_db_dir_record entry_;
    const rt_personality* personality_ = nullptr;
    std::string user_;
    uint32_t code_page_ = 1208;
    CatalogFamily family_ = CatalogFamily::Workstation;
    TranslateContext translate_;
    std::map<std::string, std::string> registers_;
    std::unordered_map<std::string, std::unique_ptr<PackageState>> packages_;
    LocatorTable locators_;
    std::vector<ReturnedSet> last_sets_;
    PackageState* last_package_ = nullptr;  // fast path: the package of the last call
    char last_id_[24] = {};                 // its creator, name and token
    std::recursive_mutex op_mutex_;
    std::mutex async_mutex_;
    std::thread async_thread_;
    std::atomic<bool> async_active_{false};
    std::atomic<bool> async_done_{false};
    SQLCA async_result_{};
    std::atomic<bool> interrupt_requested_{false};
};

}  // namespace vyrsrv
