/*
 * Runs a database link over one SQLite file and answers each request through an SQLCA. Opening
 * checks the files, takes a lock file and checks the user before SQLite is set up. A request then
 * goes through beginCall, which finds the bound package and checks its token, and section, which
 * finds or prepares the statement that open, fetch, execute or compound runs. The cached packages,
 * registers, locators and the transaction flag are shared state, guarded by a recursive mutex
 * because requests call one another. A request may also run on a worker thread that is polled for
 * its result, and interrupt reaches it without taking that mutex.
 */
#include "srv_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include "srv_lob_functions.h"
#include "srv_outcome.h"
#include "srv_password.h"

namespace vyrsrv {
namespace {

// For fixed-width fields padded with blanks: reading stops at a NUL or after n bytes, so the field
// needs no terminator. The eight bytes "NULLID  " give "NULLID", and a field of blanks gives an
// empty string.
std::string trimField(const char* p, size_t n) {
    std::string s(p, strnlen(p, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Folds ASCII letters only, whatever the locale, so bytes of multibyte characters pass through
// unchanged.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The name of the process's user, for a link opened without a user id.
// getpwuid_r: links open on several threads at once.
std::string processUserName() {
    // sysconf answers -1 when the system names no limit, so 1024 bytes is then the first size
    // tried.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc;
    // ERANGE means the entry did not fit. The buffer doubles and the call is repeated, and growth
    // stops once the buffer has reached 1 MiB.
    while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // A process whose user id has no passwd entry still gets a usable name.
    if (rc != 0 || found == nullptr || found->pw_name == nullptr) return "USER";
    return found->pw_name;
}

// The dynamic package of a cursor tag.
const char* packageOfTag(const std::string& tag) {
    // The tag is the two characters after "SQLCUR" in a cursor name, so findCursor takes the name
    // SQLCURCS12 to package SQLL16N3. The match is exact, and another tag gives null, which
    // findCursor treats as an unknown cursor.
    if (tag == "CS") return "SQLL16N3";
    if (tag == "RR") return "SQLL26N3";
    if (tag == "UR") return "SQLL36N3";
    if (tag == "RS") return "SQLL46N3";
    if (tag == "NC") return "SQLL56N3";
    return nullptr;
}

// Each package keeps this one section for executeImmediate, which replaces its statement on each
// call. section() never gives it the hold attribute when it creates it there.
constexpr uint16_t kExecImmediateSection = 397;

}  // namespace

// Finds the alias in the instance's directory and hands the entry to open. The result is null
// exactly when ca holds an error, and otherwise the caller owns the link.
Link* Link::connect(const std::string& instance, const std::string& alias, const std::string& user,
                    const std::string& password, bool exclusive, SQLCA* ca) {
    sqlcaReset(ca);
    rt_db_dir_record e;
    std::string error;
    rt_dir_result found = rtDbDirFind(alias, &e, &error, instance);
    // An unknown alias and an invalid one give the same code. Other lookup failures are reported
    // as trouble with the directory file itself.
    if (found == RT_DIR_NOT_FOUND || found == RT_DIR_INVALID) {
        sqlcaSet(ca, -1013, "42705", {upper(alias)});
        return nullptr;
    }
    if (found != RT_DIR_OK) {
        sqlcaSet(ca, RT_SQLCODE_DIR_FILE_ERROR, "58031", {upper(alias)});
        return nullptr;
    }
    // The path has to be settled first, because open derives the system file, the lock file and
    // the user check from entry.file.
    e.file = databaseFilePath(e, instance);
    return open(e, user, password, exclusive, ca);
}

// The steps go from cheap checks to SQLite set-up. Until the Link object exists, each early return
// must close the lock descriptor itself; after that the destructor does it.
Link* Link::open(const rt_db_dir_record& entry, const std::string& user,
                 const std::string& password, bool exclusive, SQLCA* ca) {
    sqlcaReset(ca);
    const rt_personality* pers = rtFindPersonality(entry.personality.c_str());
    if (!pers) pers = rtDefaultPersonality();
    // sqlerrp is a fixed field of eight bytes without a terminator, hence memcpy. It is filled
    // early so that failures below carry it too.
    std::memcpy(ca->sqlerrp, pers->sqlerrp, 8);
    // Both files must exist and be readable and writable, and the message names the one that
    // failed.
    for (const std::string& file : {entry.file, systemFilePath(entry.file)}) {
        if (access(file.c_str(), R_OK | W_OK) != 0) {
            sqlcaSet(ca, -1031, "58031", {entry.alias, file});
            return nullptr;
        }
    }
    // one lock file per database: shared links and the exclusive one
    std::string lock_path = entry.file + ".lck";
    // An flock belongs to the open file description, so without O_CLOEXEC a program started by
    // exec would inherit the descriptor and could keep the database locked after this link is
    // gone.
    int fd =
        ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        sqlcaSet(ca, -902, "58005", {std::strerror(errno)});
        return nullptr;
    }
    // Many shared links can hold the lock together, while an exclusive link needs it alone.
    // LOCK_NB makes a conflict fail at once with -1035 instead of waiting.
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        sqlcaSet(ca, -1035, "57019", {entry.alias});
        return nullptr;
    }
    bool has_users = false;
    int auth = checkUser(entry.file, upper(user), password, &has_users);
    if (auth == -1034) {
        ::close(fd);
        sqlcaSet(ca, -1034, "58031", {systemFilePath(entry.file)});
        return nullptr;
    }
    // A database that has users refuses a link without a user id, even when checkUser itself found
    // nothing wrong.
    if (auth != 0 || (has_users && user.empty())) {
        ::close(fd);
        sqlcaSet(ca, -10002, "28000", {});
        return nullptr;
    }
    // With nothrow, lack of memory comes back as null and can be reported in the SQLCA like other
    // failures.
    std::unique_ptr<Link> link(new (std::nothrow) Link());
    if (!link) {
        ::close(fd);
        sqlcaSet(ca, RT_SQLCODE_NO_MEMORY, "57011", {});
        return nullptr;
    }
    // From here the link owns the descriptor, so later returns just let the unique_ptr destroy the
    // link.
    link->lock_fd_ = fd;
    link->exclusive_ = exclusive;
    link->entry_ = entry;
    link->personality_ = pers;
    if (!user.empty()) link->user_ = upper(user);
    else link->user_ = upper(processUserName());
    // NOMUTEX leaves out SQLite's own locking of the connection, so op_mutex_ must be held around
    // its use. Without the CREATE flag a missing file is an error rather than a new, empty
    // database.
    int rc = sqlite3_open_v2(entry.file.c_str(), &link->db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // setting up the link may meet another link's WAL start-up: wait for that
    if (rc == SQLITE_OK) sqlite3_busy_timeout(link->db_, 5000);
    // In WAL mode readers can go on while one link writes. The foreign_keys and
    // case_sensitive_like settings belong to the connection, not to the file, so they have to be
    // given on each open.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(
            link->db_,
            // LIKE compares case-sensitively, as the server family's does.
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
            "PRAGMA case_sensitive_like=ON;",
            nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = registerServerFunctions(link->db_, link.get(), pers->server_class);
    if (rc == SQLITE_OK) rc = registerLobFunctions(link->db_);
    if (rc == SQLITE_OK) rc = link->setUpCatalog();
    if (rc != SQLITE_OK) {
        // The error is read from the connection before the return destroys the link and closes it.
        sqlcaFromSqlite(ca, link->db_, rc, {});
        return nullptr;
    }
    // From now on a lock conflict comes back as SQLITE_BUSY at once, which agrees with the LOCK
    // TIMEOUT register set to 0 below. prepareSection has its own short retry for this reason.
    sqlite3_busy_timeout(link->db_, 0);
    // Result codes now carry details above the low byte, so code that compares with SQLITE_BUSY or
    // SQLITE_LOCKED must first mask with 0xff.
    sqlite3_extended_result_codes(link->db_, 1);
    // SQLite calls the handler about every 1000 virtual machine steps, which bounds how long a
    // running statement can miss an interrupt request.
    sqlite3_progress_handler(link->db_, 1000, &Link::progress, link.get());
    link->registers_["SCHEMA"] = link->user_;
    // For the user JOE the value is "SYSKRO","SYSFUN","JOE", with the quotes as part of it.
    link->registers_["FUNCTION PATH"] = "\"SYSKRO\",\"SYSFUN\",\"" + link->user_ + "\"";
    link->registers_["DEGREE"] = "1";
    link->registers_["EXPLAIN MODE"] = "NO";
    link->registers_["EXPLAIN SNAPSHOT"] = "NO";
    link->registers_["QUERY OPTIMIZATION"] = "5";
    link->registers_["PACKAGESET"] = "";
    link->registers_["LOCK TIMEOUT"] = "0";
    link->connectFacts(ca);
    return link.release();
}

// The order matters. The worker thread uses this object, so it is interrupted and joined before
// anything is torn down. Statements are finalized before the connection closes, because
// sqlite3_close_v2 otherwise keeps it alive until the last one goes. The lock is given up last, so
// another link cannot get exclusive use while this one still has the database open.
Link::~Link() {
    if (async_thread_.joinable()) {
        interrupt();
        async_thread_.join();
    }
    closeCursors(false);
    for (auto& [name, pkg] : packages_)
        for (auto& s : pkg->sections)
            if (s && s->stmt) sqlite3_finalize(s->stmt);
    if (db_) {
        if (in_txn_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

int Link::progress(void* self) {
    // A nonzero answer makes SQLite stop the statement with SQLITE_INTERRUPT. Relaxed order is
    // enough because no other data depends on the flag.
    return static_cast<Link*>(self)->interrupt_requested_.load(std::memory_order_relaxed) ? 1 : 0;
}

void Link::stamp(SQLCA* ca) const {
    // Clears the result of an earlier call, so a method that finds nothing to report leaves a
    // successful SQLCA.
    sqlcaReset(ca);
    std::memcpy(ca->sqlerrp, personality_->sqlerrp, 8);
}

void Link::connectFacts(SQLCA* ca) const {
    // Entries without a database name of their own go by their alias, the same rule
    // specialRegister follows for SERVER.
    std::string db = entry_.database.empty() ? entry_.alias : entry_.database;
    rtFillConnectSqlca(*personality_, user_, db, ca);
}

// Returns the link to a state without open work: cursors with hold are closed too, uncommitted
// changes are undone and locators end. Prepared sections, cached packages and registers stay.
int Link::reset(SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    stamp(ca);
    closeCursors(false);
    if (in_txn_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_txn_ = false;
    locators_.clear();
    return 0;
}

// --- packages and sections ------------------------------------------------------

Link::PackageState* Link::package(const cli_program_id& pgm) {
    // A shortcut for repeated calls from one package. The 24 bytes cover creator, package and
    // token in a single comparison, so these three fields of eight bytes must stay adjacent and in
    // this order in cli_program_id.
    if (last_package_ && last_package_->bound && std::memcmp(last_id_, pgm.creator, 24) == 0)
        return last_package_;
    PackageState* p = lookupPackage(pgm);
    // Only a package whose token matches is remembered. A mismatch therefore goes through
    // lookupPackage again on the next call and can pick up a new bind.
    if (p->bound && std::memcmp(p->def.token.data(), pgm.token, 8) == 0) {
        last_package_ = p;
        std::memcpy(last_id_, pgm.creator, 24);
    }
    return p;
}

// Does not return null: a package that cannot be read still gets an entry, with bound false, and
// checkedPackage turns that into an error. The key is creator and name as 16 bytes with their
// padding.
Link::PackageState* Link::lookupPackage(const cli_program_id& pgm) {
    std::string key(pgm.creator, 8);
    key.append(pgm.package, 8);
    auto it = packages_.find(key);
    if (it != packages_.end() && it->second->bound && !it->second->reread &&
        std::memcmp(it->second->def.token.data(), pgm.token, 8) == 0)
        return it->second.get();
    // not cached, or the token differs: read the bound package again
    PackageDef def;
    bool bound =
        readPackage(entry_.file, trimField(pgm.creator, 8), trimField(pgm.package, 8), def);
    if (it == packages_.end()) it = packages_.emplace(key, std::make_unique<PackageState>()).first;
    PackageState* p = it->second.get();
    // Statements are dropped only when the token changed; rereading a package under the same token
    // keeps them. Section pointers taken before such a change are no longer valid.
    if (bound && p->bound && p->def.token != def.token) {
        // rebound with a new token: sections prepared under the old one go
        for (auto& s : p->sections)
            if (s) {
                if (s->stmt) sqlite3_finalize(s->stmt);
                s.reset();
            }
    }
    p->bound = bound;
    p->reread = false;
    // When the read failed, def keeps its old contents, so it may be used only while bound is
    // true.
    if (bound) p->def = def;
    return p;
}

// Marks the cached package as out of date, and the next call that names it reads it again. A
// package that is not cached needs nothing, since its first use reads it anyway.
void Link::packageRebound(const std::string& creator, const std::string& name) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    char id[16];
    // Builds the same blank-padded key as lookupPackage. The names "JOE" and "P1" become "JOE"
    // with five blanks and "P1" with six, and longer names are cut to eight bytes.
    std::memset(id, ' ', sizeof id);
    std::memcpy(id, creator.data(), std::min<size_t>(creator.size(), 8));
    std::memcpy(id + 8, name.data(), std::min<size_t>(name.size(), 8));
    auto it = packages_.find(std::string(id, sizeof id));
    if (it == packages_.end()) return;
    it->second->reread = true;
    // package() returns the remembered entry without looking at reread, so the shortcut has to be
    // dropped here.
    if (last_package_ == it->second.get()) last_package_ = nullptr;
}

// First step of the package calls. It clears an interrupt left over from an earlier request,
// unless an asynchronous request is active: its work comes through here too, and an interrupt sent
// just before that would be lost. describe and close pass request as false and leave the flag
// alone.
Link::PackageState* Link::beginCall(const cli_program_id& pgm, SQLCA* ca, bool request) {
    stamp(ca);
    // a plain store: the flag is only ever read by this link's progress handler
    if (request && !async_active_.load(std::memory_order_acquire))
        interrupt_requested_.store(false, std::memory_order_relaxed);
    return checkedPackage(pgm, ca);
}

// Returns null with ca set when the package is not bound or was bound with another token than the
// caller's program carries. Callers then just return ca->sqlcode.
Link::PackageState* Link::checkedPackage(const cli_program_id& pgm, SQLCA* ca) {
    PackageState* p = package(pgm);
    if (p->bound && std::memcmp(p->def.token.data(), pgm.token, 8) == 0) return p;
    std::string name = trimField(pgm.creator, 8) + "." + trimField(pgm.package, 8);
    if (!p->bound) sqlcaSet(ca, RT_SQLCODE_PACKAGE_NOT_FOUND, "51002", {name});
    else sqlcaSet(ca, RT_SQLCODE_TOKEN_MISMATCH, "51003", {name});
    return nullptr;
}

// Valid numbers are 1 to 4096. With create set, an empty slot is made for a statement about to be
// prepared; without it, an empty slot is filled only if the package has a static section of that
// number, and the result is otherwise null.
Link::Section* Link::section(PackageState* pkg, uint16_t number, bool create) {
    if (number == 0 || number > 4096) return nullptr;
    // Growing the vector moves only the unique_ptrs, so pointers to existing Section objects stay
    // valid.
    if (pkg->sections.size() <= number) pkg->sections.resize(static_cast<size_t>(number) + 1);
    auto& slot = pkg->sections[number];
    if (!slot) {
        if (!create) {
            // a static section of the bound package is prepared on first use
            for (const StaticSection& st : pkg->def.sections) {
                if (st.number != number) continue;
                slot = std::make_unique<Section>();
                slot->number = number;
                // Low numbers are the ones without hold: with sections_without_hold at 5, section
                // 5 closes at commit and section 6 stays open.
                slot->hold = number > pkg->def.sections_without_hold;
                slot->isolation = pkg->def.isolation;
                // A failed preparation does not reach the caller's SQLCA from here. The section is
                // returned with prepared false, and the caller reports that in its own terms.
                SQLCA tmp;
                sqlcaReset(&tmp);
                prepareSection(pkg, *slot, st.text.c_str(), &tmp);
                return slot.get();
            }
            return nullptr;
        }
        slot = std::make_unique<Section>();
        slot->number = number;
        slot->hold = number > pkg->def.sections_without_hold && number != kExecImmediateSection;
        slot->isolation = pkg->def.isolation;
    }
    return slot.get();
}

// The clock registers are read afresh on each call, in local time, and the others come from the
// link. An unknown name gives an empty string rather than an error.
std::string Link::specialRegister(const std::string& name) {
    if (name == "DATE" || name == "TIME" || name == "TIMESTAMP") {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        std::tm tm{};
        time_t secs = tv.tv_sec;
        localtime_r(&secs, &tm);
        char buf[96];
        if (name == "DATE")
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday);
        else if (name == "TIME")
            std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d.%02d.%02d.%06ld", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          static_cast<long>(tv.tv_usec));
        return buf;
    }
    if (name == "USER") return user_;
    if (name == "SERVER") return entry_.database.empty() ? entry_.alias : entry_.database;
    // SQLID and PATH are second names for SCHEMA and FUNCTION PATH, so a change to one is seen
    // through the other.
    if (name == "SQLID" || name == "PATH")
        return registers_[name == "SQLID" ? "SCHEMA" : "FUNCTION PATH"];
    if (name == "TIMEZONE") {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        long off = tm.tm_gmtoff;
        long sign = off < 0 ? -1 : 1;
        // The sign is taken off first and put back at the end, so hours, minutes and seconds are
        // split from a positive number. An offset of -12600 seconds is 3 hours 30 minutes: 3 *
        // 10000 + 30 * 100 gives 33000, and the result is "-33000".
        off *= sign;
        return std::to_string(sign * (off / 3600 * 10000 + (off % 3600) / 60 * 100 + off % 60));
    }
    auto it = registers_.find(name);
    return it == registers_.end() ? std::string() : it->second;
}

// Names must match the list exactly, in upper case. The value is kept in the link and is not part
// of the unit of work, so a rollback does not bring the old one back.
int Link::setRegister(const std::string& raw_name, const std::string& raw_value, SQLCA* ca) {
    static const char* const known[] = {"SCHEMA",       "FUNCTION PATH",    "DEGREE",
                                        "EXPLAIN MODE", "EXPLAIN SNAPSHOT", "QUERY OPTIMIZATION",
                                        "PACKAGESET",   "LOCK TIMEOUT",     "ISOLATION",
                                        "REFRESH AGE"};
    std::string name = raw_name;
    bool ok = false;
    for (const char* k : known)
        if (name == k) ok = true;
    if (!ok) {
        sqlcaSet(ca, -104, "42601", {name.empty() ? "SET" : name, ""});
        return ca->sqlcode;
    }
    std::string value = raw_value;
    // The word is replaced by the link's user when the register is set, so what is stored is the
    // name itself.
    if (value == "USER" || value == "CURRENTUSER") value = user_;
    if (name == "QUERY OPTIMIZATION") {
        // This is the one register whose value is checked: digits only and at most 9. "7" is
        // accepted, while "", "-1" and "10" give -713.
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(value.c_str()) > 9) {
            sqlcaSet(ca, -713, "42815", {value, name});
            return ca->sqlcode;
        }
    }
    registers_[name] = value;
    return 0;
}

// --- describe -----------------------------------------------------------------------

DeclType Link::resolveHint(const TypeHint& h, const Translation& tr) const {
    // Works out a type from the translator's hints, recursing through the arguments of
    // expressions. A type with id Unknown means no answer, and describeColumns and fillInput then
    // fall back to a character string.
    DeclType none;
    switch (h.kind) {
        case TypeHint::Kind::Known: return h.type;
        case TypeHint::Kind::Column: {
            DeclType catalog;
            // Catalog tables are asked first, so their answer takes precedence over the type
            // SQLite has on record.
            if (catalogHintType(h, tr, &catalog)) return catalog;
            // The first FROM table that has the column decides. A qualifier can be either the
            // alias or the table name, and tables that match neither are passed over.
            for (const TableRef& ref : tr.from_tables) {
                if (!h.qualifier.empty() && h.qualifier != ref.alias && h.qualifier != ref.table)
                    continue;
                const char* decl = nullptr;
                const char* coll = nullptr;
                int notnull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(db_, nullptr, ref.table.c_str(), h.name.c_str(),
                                                  &decl, &coll, &notnull, &pk,
                                                  &autoinc) == SQLITE_OK) {
                    DeclType t = decodeSqliteType(decl);
                    t.not_null = notnull != 0;
                    return t;
                }
            }
            return none;
        }
        case TypeHint::Kind::SameAs: return h.args.empty() ? none : resolveHint(h.args[0], tr);
        case TypeHint::Kind::Choice: {
            // the results of a CASE: strings of the longest, varying when
            // any varies; numbers of the widest integer
            DeclType r;
            // CHAR(3) with VARCHAR(10) gives VARCHAR(10), and SMALLINT with INTEGER gives INTEGER.
            // One branch without a known type, or a mix such as a string with a number, leaves the
            // whole result unknown.
            for (const TypeHint& arg : h.args) {
                DeclType a = resolveHint(arg, tr);
                if (a.id == TypeId::Unknown) return none;
                if (r.id == TypeId::Unknown) r = a;
                else if ((r.id == TypeId::Char || r.id == TypeId::VarChar) &&
                         (a.id == TypeId::Char || a.id == TypeId::VarChar)) {
                    if (a.id == TypeId::VarChar) r.id = TypeId::VarChar;
                    r.length = std::max(r.length, a.length);
                } else if ((r.id == TypeId::SmallInt || r.id == TypeId::Integer) &&
                           (a.id == TypeId::SmallInt || a.id == TypeId::Integer)) {
                    if (a.id == TypeId::Integer) r.id = TypeId::Integer;
                } else if (r.id != a.id) return none;
            }
            r.not_null = false;
            return r;
        }
        case TypeHint::Kind::Aggregate: {
            DeclType a = h.args.empty() ? none : resolveHint(h.args[0], tr);
            // An aggregate over no rows is null, even when its column is declared not null.
            a.not_null = false;
            if (h.func == "MIN" || h.func == "MAX") return a;
            if (a.id == TypeId::Decimal) {
                if (h.func == "SUM") a.precision = 31;
                else {
                    // Whatever the 31 digits leave after the integer part goes to the scale. An
                    // average over DECIMAL(9,2) has 7 integer digits, so the scale is max(2, 31 -
                    // 9 + 2) = 24 and the type is DECIMAL(31,24). SUM keeps the scale and only
                    // widens the precision.
                    a.scale = static_cast<uint8_t>(
                        std::min(31, std::max<int>(a.scale, 31 - a.precision + a.scale)));
                    a.precision = 31;
                }
                return a;
            }
            if (a.id == TypeId::SmallInt) a.id = TypeId::Integer;
            return a;
        }
        case TypeHint::Kind::Binary: {
            DeclType a = resolveHint(h.args[0], tr), b = resolveHint(h.args[1], tr);
            // When just one operand has a type, the result takes it, provided it is numeric. Two
            // unknown operands stay unknown.
            if (a.id == TypeId::Unknown)
                return b.id == TypeId::Unknown || !b.isNumeric() ? none : b;
            if (b.id == TypeId::Unknown) return a.isNumeric() ? a : none;
            // Turns an integer type into the decimal that holds all its values: 5 digits for
            // 32767, 10 for 2147483647 and 19 for the largest BIGINT. A decimal keeps its own
            // precision and scale.
            auto asDec = [](DeclType t) {
                if (t.id == TypeId::SmallInt) {
                    t.precision = 5;
                    t.scale = 0;
                } else if (t.id == TypeId::Integer) {
                    t.precision = 10;
                    t.scale = 0;
                } else if (t.id == TypeId::BigInt) {
                    t.precision = 19;
                    t.scale = 0;
                }
                t.id = TypeId::Decimal;
                return t;
            };
            DeclType r;
            if (a.id == TypeId::Double || a.id == TypeId::Real || b.id == TypeId::Double ||
                b.id == TypeId::Real) {
                r.id = TypeId::Double;
                return r;
            }
            if (a.id == TypeId::Decimal || b.id == TypeId::Decimal) {
                DeclType x = asDec(a), y = asDec(b);
                r.id = TypeId::Decimal;
                int p, s;
                if (h.op == '+' || h.op == '-') {
                    // Room for the longer integer part, the longer fraction and one carry digit.
                    // DECIMAL(7,2) + DECIMAL(5,3) has s = 3 and p = max(5, 2) + 3 + 1 = 9, so
                    // DECIMAL(9,3).
                    s = std::max(x.scale, y.scale);
                    p = std::max(x.precision - x.scale, y.precision - y.scale) + s + 1;
                } else if (h.op == '*') {
                    // Digits add up in a product: DECIMAL(7,2) * DECIMAL(5,3) gives DECIMAL(12,5).
                    s = x.scale + y.scale;
                    p = x.precision + y.precision;
                } else {
                    p = 31;
                    // A quotient always has 31 digits, and the scale is what remains of them.
                    // DECIMAL(7,2) / DECIMAL(5,3) gives 31 - 7 + 2 - 3 = 23, so DECIMAL(31,23). A
                    // negative remainder becomes 0.
                    s = std::max(0, 31 - x.precision + x.scale - y.scale);
                }
                // Keeps 0 <= scale <= precision <= 31 and the precision at least 1. Multiplying
                // two DECIMAL(31,20) values asks for (62,40) and gets (31,31).
                if (s > 31) s = 31;
                if (p > 31) p = 31;
                if (p < s) p = s;
                if (p < 1) p = 1;
                r.precision = static_cast<uint8_t>(p);
                r.scale = static_cast<uint8_t>(s);
                return r;
            }
            if (a.id == TypeId::BigInt || b.id == TypeId::BigInt) {
                r.id = TypeId::BigInt;
                return r;
            }
            // Only SMALLINT and INTEGER are left among the numeric pairs here, and arithmetic on
            // them gives INTEGER, even for two SMALLINTs.
            if (a.isNumeric() && b.isNumeric()) {
                r.id = TypeId::Integer;
                return r;
            }
            // Adding to a date, time or timestamp on the left keeps its type. Other operators and
            // other orders stay unknown.
            if ((a.id == TypeId::Date || a.id == TypeId::Timestamp || a.id == TypeId::Time) &&
                h.op == '+')
                return a;
            return none;
        }
        case TypeHint::Kind::Unknown: break;
    }
    return none;
}

void Link::describeColumns(Section& s) {
    s.columns.clear();
    int n = sqlite3_column_count(s.stmt);
    // The row id added for positioned updates is the last result column. It is left out of the
    // count, so it is never described or fetched, and its index equals s.visible, which is where
    // cursorRowid reads it.
    if (s.tr.hidden_rowid && n > 0) --n;
    s.visible = n;
    for (int i = 0; i < n; ++i) {
        Column c;
        // SQLite gives a declared type only for a result that is directly a table column. For an
        // expression it is null, and the hints below have to supply the type.
        const char* decl = sqlite3_column_decltype(s.stmt, i);
        c.decl = decodeSqliteType(decl);
        const char* origin = sqlite3_column_origin_name(s.stmt, i);
        const char* table = sqlite3_column_table_name(s.stmt, i);
        // Nullable is the cautious answer for expressions. Only a table column that SQLite reports
        // as NOT NULL is described otherwise.
        bool nullable = true;
        if (origin && table) {
            const char* d2 = nullptr;
            const char* coll = nullptr;
            int notnull = 0, pk = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(db_, sqlite3_column_database_name(s.stmt, i), table,
                                              origin, &d2, &coll, &notnull, &pk,
                                              &autoinc) == SQLITE_OK)
                nullable = notnull == 0;
        }
        // Hints are matched to columns by position. A star stands for many columns but takes one
        // place in the select list, so the positions would not agree.
        bool hints_usable = !s.tr.select_star && static_cast<size_t>(i) < s.tr.select_hints.size();
        DeclType catalog;
        if (hints_usable &&
            catalogHintType(s.tr.select_hints[static_cast<size_t>(i)], s.tr, &catalog))
            c.decl = catalog;  // a column of a family catalog table
        else if (c.decl.id == TypeId::Unknown && hints_usable) {
            c.decl = resolveHint(s.tr.select_hints[static_cast<size_t>(i)], s.tr);
            if (s.tr.select_hints[static_cast<size_t>(i)].kind == TypeHint::Kind::Known &&
                c.decl.id == TypeId::Integer &&
                !s.tr.select_hints[static_cast<size_t>(i)].type.not_null) {
                // COUNT and literals never give null
            }
        }
        if (c.decl.id == TypeId::Unknown) {
            c.decl.id = TypeId::VarChar;
            c.decl.length = 254;
        }
        SqldaDescription d = describeType(c.decl, code_page_);
        // The low bit of an SQLDA type says that the value can be null, so an even type and the
        // odd one after it differ only in that.
        c.sqltype = static_cast<int16_t>(d.sqltype | (nullable ? 1 : 0));
        c.sqllen = d.sqllen;
        c.code_page = d.code_page;
        c.lob_length = d.lob_length;
        std::string alias = hints_usable && static_cast<size_t>(i) < s.tr.select_aliases.size()
                                ? s.tr.select_aliases[static_cast<size_t>(i)]
                                : "";
        // The name is the first that applies: the alias, SQLite's name for a real table column,
        // the column named in the hint, or the position. An unnamed expression in third place is
        // called "3".
        if (!alias.empty()) c.name = alias;
        else if (origin) c.name = sqlite3_column_name(s.stmt, i);
        else if (hints_usable &&
                 s.tr.select_hints[static_cast<size_t>(i)].kind == TypeHint::Kind::Column)
            c.name = s.tr.select_hints[static_cast<size_t>(i)].name;
        else c.name = std::to_string(i + 1);
        s.columns.push_back(std::move(c));
    }
}

// Fills the caller's SQLDA from the columns describeColumns worked out. An area that is too small
// gets a warning and no variables, but sqld already holds the column count, so the caller can
// allocate and describe again.
int Link::fillOutput(const Section& s, cli_sqlda* out, SQLCA* ca) const {
    int n = static_cast<int>(s.columns.size());
    bool lob = false;
    for (const Column& c : s.columns)
        if (isLobSqlType(c.sqltype)) lob = true;
    out->sqld = static_cast<int16_t>(n);
    out->sqldaid[6] = lob ? '2' : ' ';
    // One large-object column doubles the whole area, because each variable then has an extended
    // partner. Three columns need 3 entries without a LOB and 6 with one.
    int needed = lob ? 2 * n : n;
    if (out->sqln < needed) {
        if (lob) sqlcaSet(ca, 238, "01005", {std::to_string(out->sqln), std::to_string(needed)});
        else sqlcaSet(ca, 236, "01005", {std::to_string(out->sqln), std::to_string(needed)});
        return ca->sqlcode;
    }
    for (int i = 0; i < n; ++i) {
        const Column& c = s.columns[static_cast<size_t>(i)];
        cli_sqlvar& v = out->sqlvar[i];
        v.sqltype = c.sqltype;
        v.sqllen = c.sqllen;
        // In a description the data pointer carries the code page number. It is not an address and
        // must be replaced before the area is used for a fetch.
        v.sqldata = reinterpret_cast<void*>(static_cast<uintptr_t>(c.code_page));
        v.sqlind = nullptr;
        // A name that fills the field is cut there and has no terminator, so readers must go by
        // namelen.
        size_t len = c.name.size() < sizeof v.name ? c.name.size() : sizeof v.name;
        v.namelen = static_cast<int16_t>(len);
        std::memset(v.name, 0, sizeof v.name);
        std::memcpy(v.name, c.name.data(), len);
        if (lob) {
            // The extended variables come after all n normal ones: with n = 3, the partner of
            // entry 1 is entry 4. They have the same size as normal entries but hold the LOB
            // length, which does not fit sqllen.
            cli_sqlvar_ext* ext = reinterpret_cast<cli_sqlvar_ext*>(&out->sqlvar[n + i]);
            std::memset(ext, 0, sizeof *ext);
            ext->length = isLobSqlType(c.sqltype) ? c.lob_length : 0;
        }
    }
    return 0;
}

// Describes the parameter markers of a prepared section. A section without an SQLite statement has
// none. If the area is too small, only sqld is set and ca is not involved.
void Link::fillInput(const Section& s, cli_sqlda* in) const {
    int n = s.stmt ? sqlite3_bind_parameter_count(s.stmt) : 0;
    in->sqld = static_cast<int16_t>(n);
    if (in->sqln < n) return;
    // Columns of the target table in order, for an INSERT without a column list.
    std::vector<std::string> table_columns;
    // Names the column at a position of the target table. The query is only compiled, never
    // stepped, to learn the column names, and the list is read at most once per call, on first
    // need. A position past the end gives an empty name.
    auto columnAt = [&](int position) -> std::string {
        if (table_columns.empty() && !s.tr.target_table.empty()) {
            sqlite3_stmt* probe = nullptr;
            std::string q = "SELECT * FROM \"" + s.tr.target_table + "\"";
            if (sqlite3_prepare_v2(db_, q.c_str(), -1, &probe, nullptr) == SQLITE_OK)
                for (int i = 0; i < sqlite3_column_count(probe); ++i)
                    table_columns.push_back(sqlite3_column_name(probe, i));
            sqlite3_finalize(probe);
        }
        return position < static_cast<int>(table_columns.size())
                   ? table_columns[static_cast<size_t>(position)]
                   : std::string();
    };
    std::vector<SqldaDescription> described;
    for (int i = 0; i < n; ++i) {
        DeclType t;
        if (static_cast<size_t>(i) < s.tr.param_hints.size()) {
            // A copy, because the name filled in below must not change the stored translation.
            TypeHint h = s.tr.param_hints[static_cast<size_t>(i)];
            if (h.kind == TypeHint::Kind::Column && h.position >= 0) h.name = columnAt(h.position);
            // A column hint still without a name cannot be looked up, so it is left to the default
            // type below.
            if (h.kind != TypeHint::Kind::Column || !h.name.empty()) t = resolveHint(h, s.tr);
        }
        if (t.id == TypeId::Unknown) {
            // nothing in the marker's context types it: a character string
            // as long as a varying string can be
            t.id = TypeId::VarChar;
            t.length = kVarCharMax;
        }
        described.push_back(describeType(t, code_page_));
    }
    // Large-object parameters carry their length in the extended variables
    // of a doubled area.
    bool lob = false;
    for (const SqldaDescription& d : described)
        if (isLobSqlType(d.sqltype)) lob = true;
    // If the area has no room for the second half, the large objects are still described, but
    // without their lengths.
    const bool doubled = lob && in->sqln >= 2 * n;
    in->sqldaid[6] = doubled ? '2' : ' ';
    for (int i = 0; i < n; ++i) {
        const SqldaDescription& d = described[static_cast<size_t>(i)];
        cli_sqlvar& v = in->sqlvar[i];
        // Parameters are always described as nullable, whatever the target column allows.
        v.sqltype = static_cast<int16_t>(d.sqltype | 1);
        v.sqllen = d.sqllen;
        v.sqldata = reinterpret_cast<void*>(static_cast<uintptr_t>(d.code_page));
        v.sqlind = nullptr;
        v.namelen = 0;
        if (doubled) {
            cli_sqlvar_ext* ext = reinterpret_cast<cli_sqlvar_ext*>(&in->sqlvar[n + i]);
            std::memset(ext, 0, sizeof *ext);
            ext->length = isLobSqlType(d.sqltype) ? d.lob_length : 0;
        }
    }
}

// --- statements -----------------------------------------------------------------------

int Link::prepareSection(PackageState* pkg, Section& s, const char* text, SQLCA* ca) {
    (void)pkg;
    // The old statement and its description go first, so after any failure below the section
    // counts as not prepared and cannot run stale SQL.
    if (s.stmt) {
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
    }
    s.prepared = false;
    s.columns.clear();
    s.visible = 0;
    // The translation is kept in the section, since execution, describe and positioned updates all
    // need its kind, hints and flags later. tr refers to it, so changes to s.tr are seen through
    // tr.
    s.tr = translateSql(text ? text : "", &translate_);
    const Translation& tr = s.tr;
    if (!tr.ok) {
        sqlcaSet(ca, tr.sqlcode, tr.sqlstate.c_str(), {tr.token, ""});
        return ca->sqlcode;
    }
    if (!locationsKnown(tr, ca)) return ca->sqlcode;
    bool catalog_alone = false;
    if ((tr.kind == StmtKind::Ddl || tr.kind == StmtKind::CatalogDdl) &&
        !catalogReadable(tr, &catalog_alone, ca))
        return ca->sqlcode;
    // These kinds count as prepared without an SQLite statement, because runStatement carries them
    // out through the link. Code that uses s.stmt must therefore allow for null even when prepared
    // is true.
    switch (tr.kind) {
        case StmtKind::SetRegister:
        case StmtKind::Commit:
        case StmtKind::Rollback:
        case StmtKind::NoOp:
        case StmtKind::ProcedureDdl:
        case StmtKind::CatalogDdl: s.prepared = true; return 0;
        case StmtKind::Call:
            sqlcaSet(ca, -440, "42884", {tr.token, "PROCEDURE"});
            return ca->sqlcode;
        default: break;
    }
    if (catalog_alone) {
        s.prepared = true;  // an alias of another server's table: no SQLite object
        return 0;
    }
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    int rc = sqlite3_prepare_v3(db_, tr.sql.c_str(), static_cast<int>(tr.sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr);
    // reading the schema is no lock conflict of user data: a brief retry
    for (int tries = 0; (rc & 0xff) == SQLITE_BUSY && tries < 200; ++tries) {
        // The busy timeout is 0 while the link is in use, so the waiting is done here: up to 200
        // pauses of one millisecond, about 0.2 seconds, before the conflict is reported.
        usleep(1000);
        rc = sqlite3_prepare_v3(db_, tr.sql.c_str(), static_cast<int>(tr.sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr);
    }
    if (rc != SQLITE_OK && tr.hidden_rowid) {
        // a view or a table without row ids: no positioned update through it
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
        // The plain text selects no row id. Clearing the flag makes describeColumns count all
        // columns as visible and cursorRowid answer -510 instead of reading a column that is not
        // there.
        s.tr.hidden_rowid = false;
        rc = sqlite3_prepare_v3(db_, tr.sql_plain.c_str(), static_cast<int>(tr.sql_plain.size()),
                                SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, rc, {});
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
        return ca->sqlcode;
    }
    // SQLite reports success with no statement when the text holds only blanks or comments.
    if (!s.stmt) {
        sqlcaSet(ca, -198, "42617", {});
        return ca->sqlcode;
    }
    s.prepared = true;
    if (tr.kind == StmtKind::Query || sqlite3_column_count(s.stmt) > 0) describeColumns(s);
    return 0;
}

// Prepares text into a section and, if asked, describes its columns and markers in the same call.
// The return value can be a positive warning from fillOutput although the section is prepared.
int Link::prepare(const cli_program_id& pgm, uint16_t number, const char* text, cli_sqlda* out,
                  cli_sqlda* in, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    Section* s = section(pkg, number, true);
    if (!s) {
        sqlcaSet(ca, RT_SQLCODE_NOT_PREPARED, "26501", {std::to_string(number)});
        return ca->sqlcode;
    }
    // Preparing finalizes the old statement, which would pull it from under an open cursor, so the
    // cursor must be closed first.
    if (s->open) {
        sqlcaSet(ca, -519, "24506", {std::to_string(number)});
        return ca->sqlcode;
    }
    if (prepareSection(pkg, *s, text, ca)) return ca->sqlcode;
    if (s->tr.kind == StmtKind::Query) {
        int tables = static_cast<int>(s->tr.from_tables.size());
        // These figures come from the number of FROM tables alone: two tables give 2000 and 50,
        // and a query without tables gives 1 and 1.
        ca->sqlerrd[2] = tables > 0 ? 1000 * tables : 1;
        ca->sqlerrd[3] = tables > 0 ? 25 * tables : 1;
    }
    if (out) {
        if (s->visible > 0 || s->tr.kind == StmtKind::Query) fillOutput(*s, out, ca);
        else {
            out->sqld = 0;
            out->sqldaid[6] = ' ';
        }
    }
    if (in) fillInput(*s, in);
    return ca->sqlcode;
}

int Link::describe(const cli_program_id& pgm, uint16_t number, cli_sqlda* out, cli_sqlda* in,
                   SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca, false);
    if (pkg == nullptr) return ca->sqlcode;
    // A static section that has not been used yet is prepared by this call, so it can be described
    // before it is first run.
    Section* s = section(pkg, number, false);
    if (!s || !s->prepared) {
        sqlcaSet(ca, -518, "07003", {});
        return ca->sqlcode;
    }
    if (out) {
        if (s->visible > 0 || s->tr.kind == StmtKind::Query) fillOutput(*s, out, ca);
        else {
            out->sqld = 0;
            out->sqldaid[6] = ' ';
        }
    }
    if (in) fillInput(*s, in);
    return ca->sqlcode;
}

// Makes sure a unit of work is open before a statement runs. A plain BEGIN takes no locks, so a
// conflict usually shows up only when the statement is stepped.
bool Link::beginWork(SQLCA* ca) {
    syncTransactionState();
    if (in_txn_) return true;
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, rc, {});
        return false;
    }
    in_txn_ = true;
    return true;
}

void Link::syncTransactionState() {
    // SQLite is in autocommit mode exactly when no transaction is open. Finding that while in_txn_
    // is set means the transaction ended without commit or rollback here, and the cursors opened
    // in it go with it.
    if (in_txn_ && sqlite3_get_autocommit(db_)) {
        // SQLite rolled the unit of work back (interrupt, full disk, lock)
        in_txn_ = false;
        closeCursors(false);
    }
}

// Closes open cursors in all packages, except those with hold if keep_hold is set. Resetting ends
// the statement's read, but it stays prepared and can be opened again.
void Link::closeCursors(bool keep_hold) {
    for (auto& [name, pkg] : packages_) {
        for (auto& s : pkg->sections) {
            if (!s || !s->open) continue;
            if (keep_hold && s->hold) continue;
            sqlite3_reset(s->stmt);
            sqlite3_clear_bindings(s->stmt);
            s->open = false;
            s->at_end = false;
            s->positioned = false;
        }
    }
}

void Link::stepFailed(int rc, SQLCA* ca, const ErrorContext& ctx) {
    // The error is translated first, because the ROLLBACK below would replace the connection's
    // error message.
    sqlcaFromSqlite(ca, db_, rc, ctx);
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        // a lock time-out ends the unit of work
        closeCursors(false);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        in_txn_ = false;
        locators_.clear();
        return;
    }
    // Other errors undo only the failed statement, unless SQLite has ended the transaction itself,
    // which this call detects.
    syncTransactionState();
}

// Binds the input variables in order to the parameters. With in_place, the values may stay in the
// caller's memory, so the statement must be finished and its bindings cleared before control
// returns to the caller.
bool Link::bindInput(Section& s, cli_sqlda* in, SQLCA* ca, bool in_place) {
    int n = sqlite3_bind_parameter_count(s.stmt);
    // Without parameters the input area is not looked at, so it may be null.
    if (n == 0) return true;
    if (!in || in->sqld < n) {
        sqlcaSet(ca, -313, "07001", {});
        return false;
    }
    // Sized before the loop, because bindSqlvar gets pointers to the elements and growing the
    // vector later would move them.
    if (in_place && s.bound_text.size() < static_cast<size_t>(n))
        s.bound_text.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!bindSqlvar(s.stmt, in, i, locators_, ca,
                        in_place ? &s.bound_text[static_cast<size_t>(i)] : nullptr))
            return false;
    return true;
}

// Only binds and marks the cursor open. No row is computed until the first fetch, so errors in
// running the query appear there.
int Link::open(const cli_program_id& pgm, uint16_t number, cli_sqlda* in, bool reopen, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    Section* s = section(pkg, number, false);
    if (!s || !s->prepared) {
        sqlcaSet(ca, RT_SQLCODE_NOT_PREPARED, "26501", {"SQLCUR" + std::to_string(number)});
        return ca->sqlcode;
    }
    if (!s->stmt || s->visible == 0) {
        sqlcaSet(ca, -517, "07005", {});
        return ca->sqlcode;
    }
    // With reopen set, a cursor already open starts again with new input values; otherwise it is
    // an error and the cursor is left as it was.
    if (s->open) {
        if (!reopen) {
            sqlcaSet(ca, RT_SQLCODE_CURSOR_OPEN, "24502", {});
            return ca->sqlcode;
        }
        sqlite3_reset(s->stmt);
        s->open = false;
    }
    if (!beginWork(ca)) return ca->sqlcode;
    sqlite3_reset(s->stmt);
    sqlite3_clear_bindings(s->stmt);
    // Not in place: the statement is stepped by later fetch calls, when the caller's variables may
    // have changed or gone.
    if (!bindInput(*s, in, ca)) {
        sqlite3_clear_bindings(s->stmt);
        return ca->sqlcode;
    }
    s->open = true;
    s->at_end = false;
    s->positioned = false;
    return 0;
}

int Link::fetch(const cli_program_id& pgm, uint16_t number, cli_sqlda* out, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    Section* s = section(pkg, number, false);
    if (!s || !s->open) {
        sqlcaSet(ca, RT_SQLCODE_CURSOR_NOT_OPEN, "24501", {});
        return ca->sqlcode;
    }
    // Needed because sqlite3_step after SQLITE_DONE would start the query over, and the cursor
    // would return its first row again.
    if (s->at_end) {
        sqlcaSet(ca, RT_SQLCODE_NOT_FOUND, "02000", {});
        return 100;
    }
    int rc = sqlite3_step(s->stmt);
    if (rc == SQLITE_ROW) {
        s->positioned = true;
        // The smaller of the two counts is used, so a short area takes the first columns only.
        // Without an area, the cursor just moves to the next row.
        int n = out ? std::min<int>(out->sqld, s->visible) : 0;
        for (int i = 0; i < n; ++i)
            if (!storeColumn(s->stmt, i, s->columns[static_cast<size_t>(i)].decl, out, i, locators_,
                             ca))
                return ca->sqlcode;
        // Position 1 of sqlwarn marks a truncated string. The row still counts as fetched, and
        // only the state tells of the warning.
        if (ca->sqlwarn[1] == 'W') std::memcpy(ca->sqlstate, "01004", 5);
        return 0;
    }
    if (rc == SQLITE_DONE) {
        s->at_end = true;
        s->positioned = false;
        sqlcaSet(ca, RT_SQLCODE_NOT_FOUND, "02000", {});
        return 100;
    }
    s->positioned = false;
    stepFailed(rc, ca, {});
    if (ca->sqlcode == RT_SQLCODE_INTERRUPTED || (rc & 0xff) == SQLITE_BUSY) {
        // the cursor cannot go on after an interrupt
        if (s->open) {
            sqlite3_reset(s->stmt);
            s->open = false;
        }
    }
    return ca->sqlcode;
}

// Ends the cursor but not the unit of work, so its locks on changed data last until commit or
// rollback. The statement stays prepared for another open.
int Link::close(const cli_program_id& pgm, uint16_t number, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca, false);
    if (pkg == nullptr) return ca->sqlcode;
    Section* s = section(pkg, number, false);
    if (!s || !s->open) {
        sqlcaSet(ca, RT_SQLCODE_CURSOR_NOT_OPEN, "24501", {});
        return ca->sqlcode;
    }
    sqlite3_reset(s->stmt);
    sqlite3_clear_bindings(s->stmt);
    s->open = false;
    s->at_end = false;
    s->positioned = false;
    return 0;
}

int Link::runSpecial(const Translation& tr, SQLCA* ca) {
    switch (tr.kind) {
        case StmtKind::SetRegister: return setRegister(tr.register_name, tr.register_value, ca);
        case StmtKind::Commit: return commit(ca);
        case StmtKind::Rollback: return rollback(ca);
        case StmtKind::NoOp: return 0;
        case StmtKind::ProcedureDdl: return procedureDdl(tr.definition, ca);
        default: return 0;
    }
}

// Runs a prepared section that is not a cursor. Register, transaction and DDL kinds are sent
// elsewhere first because they may have no SQLite statement, and a query is refused because its
// rows could not be delivered.
int Link::runStatement(Section& s, cli_sqlda* in, SQLCA* ca) {
    const Translation& tr = s.tr;
    if (tr.kind == StmtKind::SetRegister || tr.kind == StmtKind::Commit ||
        tr.kind == StmtKind::Rollback || tr.kind == StmtKind::NoOp ||
        tr.kind == StmtKind::ProcedureDdl)
        return runSpecial(tr, ca);
    if (tr.kind == StmtKind::Ddl || tr.kind == StmtKind::CatalogDdl)
        return runCatalogStatement(s, ca);
    if (!s.stmt) {
        sqlcaSet(ca, -518, "07003", {});
        return ca->sqlcode;
    }
    if (tr.kind == StmtKind::Query) {
        sqlcaSet(ca, -518, "07003", {});
        return ca->sqlcode;
    }
    if (!beginWork(ca)) return ca->sqlcode;
    sqlite3_reset(s.stmt);
    // The statement runs to its end here, so the values stay where they lie;
    // its bindings are cleared before this call returns.
    if (!bindInput(s, in, ca, true)) {
        sqlite3_clear_bindings(s.stmt);
        return ca->sqlcode;
    }
    int rc;
    // Rows that a statement returns are stepped over, because its work is complete only at
    // SQLITE_DONE.
    do rc = sqlite3_step(s.stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        ErrorContext ctx;
        ctx.with_host_vars = sqlite3_bind_parameter_count(s.stmt) > 0;
        ctx.is_delete = tr.kind == StmtKind::Delete;
        // Reset before stepFailed, so the failed statement is no longer running if that call rolls
        // back.
        sqlite3_reset(s.stmt);
        sqlite3_clear_bindings(s.stmt);
        stepFailed(rc, ca, ctx);
        return ca->sqlcode;
    }
    sqlite3_reset(s.stmt);
    if (sqlite3_bind_parameter_count(s.stmt) > 0) sqlite3_clear_bindings(s.stmt);
    // SQLite keeps the count of the last such statement, so reading it after another kind would
    // report old rows. The count is capped because sqlerrd holds 32 bits.
    if (tr.kind == StmtKind::Insert || tr.kind == StmtKind::Update || tr.kind == StmtKind::Delete) {
        int64_t rows = sqlite3_changes64(db_);
        ca->sqlerrd[2] = static_cast<int32_t>(rows > INT32_MAX ? INT32_MAX : rows);
        // An INSERT that added nothing, or a searched UPDATE or DELETE that matched nothing, is a
        // not-found result and not an error. Other updates and deletes keep code 0.
        if (rows == 0 && (tr.kind == StmtKind::Insert || tr.searched))
            sqlcaSet(ca, RT_SQLCODE_NOT_FOUND, "02000", {});
    }
    return ca->sqlcode;
}

int Link::execute(const cli_program_id& pgm, uint16_t number, cli_sqlda* in, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    Section* s = section(pkg, number, false);
    if (!s || !s->prepared) {
        sqlcaSet(ca, -518, "07003", {});
        return ca->sqlcode;
    }
    return runStatement(*s, in, ca);
}

int Link::executeImmediate(const cli_program_id& pgm, const char* text, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    // The section number is constant and in range, so with create set the result is not null.
    Section* s = section(pkg, kExecImmediateSection, true);
    if (prepareSection(pkg, *s, text, ca)) return ca->sqlcode;
    if (s->tr.kind == StmtKind::Query) {
        sqlcaSet(ca, -84, "42612", {});
        return ca->sqlcode;
    }
    // There is no input area here, so a text with markers cannot run. For a section without a
    // statement SQLite counts 0 parameters.
    if (sqlite3_bind_parameter_count(s->stmt ? s->stmt : nullptr) > 0) {
        sqlcaSet(ca, -313, "07001", {});
        return ca->sqlcode;
    }
    int rc = runStatement(*s, nullptr, ca);
    if (s->stmt) {
        // The text is used once, so its statement is not kept. The section object stays for the
        // next call.
        sqlite3_finalize(s->stmt);
        s->stmt = nullptr;
    }
    s->prepared = false;
    return rc;
}

namespace {

// The value of an input variable as the text of a register value.
bool registerValueOf(const cli_sqlda* in, std::string* value) {
    // Only the first variable counts. A missing area, a null address, a null value or a type other
    // than the three below gives false, and the caller reports -313.
    if (in == nullptr || in->sqld < 1) return false;
    const cli_sqlvar& v = in->sqlvar[0];
    if (v.sqldata == nullptr || ((v.sqltype & 1) && v.sqlind != nullptr && *v.sqlind < 0))
        return false;
    switch (v.sqltype & ~1) {
        case SQLDA_INTEGER: {
            int32_t i;
            // The caller's address need not be aligned for an integer, so the bytes are copied
            // instead of read through a cast pointer.
            std::memcpy(&i, v.sqldata, 4);
            *value = std::to_string(i);
            return true;
        }
        case SQLDA_SMALLINT: {
            int16_t i;
            std::memcpy(&i, v.sqldata, 2);
            *value = std::to_string(i);
            return true;
        }
        case SQLDA_CSTRING: {
            // Takes at most sqllen bytes, or up to the NUL if that comes earlier, and drops
            // trailing blanks. The length is read as unsigned, so it cannot turn negative.
            const char* p = static_cast<const char*>(v.sqldata);
            *value = trimField(p, static_cast<size_t>(static_cast<uint16_t>(v.sqllen)));
            return true;
        }
        default: return false;
    }
}

}  // namespace

// Runs a section bound in the package. A register set from a variable, a query with an output area
// and everything else take different paths. The calls to open, fetch and close lock op_mutex_
// again, which works because it is recursive.
int Link::executeStatic(const cli_program_id& pgm, uint16_t number, cli_sqlda* in, cli_sqlda* out,
                        SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    if (locatorLengthSection(*pkg, number, in, out, ca)) return ca->sqlcode;
    Section* s = section(pkg, number, false);
    if (!s || !s->prepared) {
        sqlcaSet(ca, -518, "07003", {});
        return ca->sqlcode;
    }
    // A question mark as the value means that it comes from the program's variable at run time, so
    // it cannot be taken from the translation.
    if (s->tr.kind == StmtKind::SetRegister && s->tr.register_value == "?") {
        std::string value;
        if (!registerValueOf(in, &value)) {
            sqlcaSet(ca, -313, "07001", {});
            return ca->sqlcode;
        }
        return setRegister(s->tr.register_name, value, ca);
    }
    if (out == nullptr || s->tr.kind != StmtKind::Query) return runStatement(*s, in, ca);
    // a singleton: open, one row, close
    if (s->open) {
        sqlite3_reset(s->stmt);
        s->open = false;
    }
    if (open(pgm, number, in, false, ca) != 0) return ca->sqlcode;
    // Fetch and close get separate SQLCAs because each call resets the one it is given. The close
    // would otherwise wipe out the result of the fetch, such as not found.
    SQLCA row;
    fetch(pgm, number, out, &row);
    SQLCA closed;
    close(pgm, number, &closed);
    *ca = row;
    return ca->sqlcode;
}

// Ends the unit of work, keeping cursors with hold open. If COMMIT fails, the cursors and locators
// are left to stepFailed, which rolls everything back when the cause is a lock.
int Link::commit(SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    stamp(ca);
    syncTransactionState();
    if (in_txn_) {
        int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            stepFailed(rc, ca, {});
            return ca->sqlcode;
        }
        in_txn_ = false;
    }
    closeCursors(true);
    locators_.clear();
    return 0;
}

int Link::rollback(SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    stamp(ca);
    closeCursors(false);
    // SQLite's own state is asked instead of in_txn_, because after some errors it has already
    // rolled back, and a second ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(db_)) {
        int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlcaFromSqlite(ca, db_, rc, {});
    }
    in_txn_ = false;
    locators_.clear();
    return ca->sqlcode;
}

// Runs several sections as one request. With atomic set, the first error undoes all of them;
// without it, the others still run and each failure is recorded in diags.
int Link::compound(const cli_program_id& pgm, const std::vector<CompoundEntry>& entries,
                   bool atomic, SQLCA* ca, std::vector<RowDiagnostic>* diags) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    if (diags) diags->clear();
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    if (!beginWork(ca)) return ca->sqlcode;
    // A savepoint lets an atomic failure undo just this request, while earlier work of the same
    // transaction stays.
    if (atomic &&
        sqlite3_exec(db_, "SAVEPOINT vyr_compound", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, sqlite3_errcode(db_), {});
        return ca->sqlcode;
    }
    int64_t total = 0;
    int failures = 0;
    SQLCA first_error;
    sqlcaReset(&first_error);
    for (size_t k = 0; k < entries.size(); ++k) {
        SQLCA one;
        stamp(&one);
        Section* s = section(pkg, entries[k].section, false);
        if (!s || !s->prepared) sqlcaSet(&one, -518, "07003", {});
        else runStatement(*s, entries[k].input, &one);
        // Not found and warnings are positive codes and count as success here, so they do not undo
        // an atomic request.
        if (one.sqlcode >= 0) {
            total += one.sqlerrd[2];
            continue;
        }
        // After a lock time-out stepFailed has already rolled back the whole unit of work. Running
        // the remaining entries would start a new one without the earlier changes.
        if (one.sqlcode == RT_SQLCODE_LOCK_TIMEOUT || one.sqlcode == RT_SQLCODE_INTERRUPTED) {
            *ca = one;
            return ca->sqlcode;
        }  // the whole request ends
        ++failures;
        if (atomic) {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE has to
            // follow to remove it.
            sqlite3_exec(db_, "ROLLBACK TO vyr_compound", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE vyr_compound", nullptr, nullptr, nullptr);
            *ca = one;
            ca->sqlerrd[2] = 0;
            return ca->sqlcode;
        }
        if (diags) {
            RowDiagnostic d;
            // Statements are counted from 1, so a failure in the first entry is reported as 1.
            d.statement = static_cast<uint32_t>(k + 1);
            d.sqlcode = one.sqlcode;
            std::memcpy(d.sqlstate, one.sqlstate, 5);
            d.tokens.assign(one.sqlerrmc, static_cast<size_t>(one.sqlerrml));
            diags->push_back(std::move(d));
        }
    }
    if (atomic) sqlite3_exec(db_, "RELEASE vyr_compound", nullptr, nullptr, nullptr);
    ca->sqlerrd[2] = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
    if (failures > 0)
        sqlcaSet(ca, RT_SQLCODE_ARRAY_ROWS_FAILED, "56091", {std::to_string(failures)});
    else if (total == 0) sqlcaSet(ca, RT_SQLCODE_NOT_FOUND, "02000", {});
    return ca->sqlcode;
}

// --- asynchronous requests ---------------------------------------------------------

int Link::startAsync(std::function<int(SQLCA*)> work, SQLCA* ca) {
    // A repeated call while a request is active acts as a poll, and the new work is not started.
    if (async_active_) return pollAsync(ca);
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread
    // must be joined first.
    if (async_thread_.joinable()) async_thread_.join();
    async_done_ = false;
    interrupt_requested_ = false;
    // Set before the thread starts, so that beginCall inside the work sees an active request and
    // does not clear an interrupt meant for it.
    async_active_ = true;
    try {
        async_thread_ = std::thread([this, work = std::move(work)]() {
            SQLCA local;
            sqlcaReset(&local);
            work(&local);
            // The result is stored before async_done_ is set, so a poll that sees the flag finds a
            // complete SQLCA. async_active_ stays set until pollAsync has collected the result.
            std::lock_guard<std::mutex> g(async_mutex_);
            async_result_ = local;
            async_done_ = true;
        });
    } catch (...) {
        async_active_ = false;
        stamp(ca);
        sqlcaSet(ca, RT_SQLCODE_NO_MEMORY, "57011", {});
        return ca->sqlcode;
    }
    stamp(ca);
    ca->sqlcode = RT_SQLCODE_STILL_EXECUTING;
    return RT_SQLCODE_STILL_EXECUTING;
}

int Link::pollAsync(SQLCA* ca) {
    if (!async_active_) {
        stamp(ca);
        sqlcaSet(ca, -1001, "HY010", {});
        // Replaces the code just set, while the state HY010 stays for the caller.
        ca->sqlcode = -99999;
        return ca->sqlcode;
    }
    if (!async_done_) {
        stamp(ca);
        ca->sqlcode = RT_SQLCODE_STILL_EXECUTING;
        return RT_SQLCODE_STILL_EXECUTING;
    }
    // The work is done by now, so this waits at most for the thread to leave its last lines.
    async_thread_.join();
    {
        std::lock_guard<std::mutex> g(async_mutex_);
        *ca = async_result_;
    }
    async_active_ = false;
    return ca->sqlcode;
}

// Does not take op_mutex_, because the request to be stopped holds it until it ends.
// sqlite3_interrupt stops statements that are running now, and the flag also catches, through the
// progress handler, one that starts shortly after.
void Link::interrupt() {
    interrupt_requested_ = true;
    if (db_) sqlite3_interrupt(db_);
}

// --- locators and cursors ---------------------------------------------------------------

int Link::locatorLength(uint32_t locator, int32_t* length, int16_t* indicator, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    stamp(ca);
    // Locators last for the unit of work: commit, rollback and reset clear them, and a locator
    // from before that is unknown here.
    const LocatorValue* v = locators_.find(locator);
    if (!v) {
        sqlcaSet(ca, -423, "0F001", {});
        return ca->sqlcode;
    }
    if (v->null) {
        *length = -1;
        if (indicator) *indicator = -1;
        return 0;
    }
    // bytes of a BLOB or CLOB, double-byte characters of a DBCLOB
    int64_t n = static_cast<int64_t>(v->bytes.size());
    // A DBCLOB of 10 bytes has a length of 5.
    if (v->type == SQLDA_DBCLOB_LOCATOR) n /= 2;
    *length = static_cast<int32_t>(n);
    if (indicator) *indicator = 0;
    return 0;
}

int Link::freeLocator(uint32_t locator, SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    stamp(ca);
    // A locator that is unknown or was freed before gives an error, and other locators are
    // unaffected.
    if (!locators_.release(locator)) sqlcaSet(ca, -423, "0F001", {});
    return ca->sqlcode;
}

// Takes a generated cursor name apart into package and section. SQLCURCS12 has tag CS, hence
// package SQLL16N3, and section 12. Only cached packages are searched, and an unused slot gives
// null just as a malformed name does.
Link::Section* Link::findCursor(const std::string& name) {
    if (name.size() < 9 || name.compare(0, 6, "SQLCUR") != 0) return nullptr;
    const char* pkg = packageOfTag(name.substr(6, 2));
    if (!pkg) return nullptr;
    std::string digits = name.substr(8);
    // At most four digits, which covers the highest section number, 4096, and keeps atoi within
    // range.
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    int number = std::atoi(digits.c_str());
    // Padded to eight characters, because the cache key is the creator and package fields just as
    // lookupPackage joins them.
    std::string key = "NULLID  ";
    key += pkg;
    auto it = packages_.find(key);
    if (it == packages_.end() || static_cast<size_t>(number) >= it->second->sections.size())
        return nullptr;
    return it->second->sections[static_cast<size_t>(number)].get();
}

bool Link::cursorRowid(const std::string& cursor, int64_t& rowid, int& sqlcode,
                       const char*& sqlstate) {
    // The checks go from the general to the particular: no such cursor, no current row, and a
    // query that carries no row id. A cursor is on a row only between a successful fetch and the
    // end, an error or its close.
    Section* s = findCursor(cursor);
    if (!s || !s->prepared) {
        sqlcode = -504;
        sqlstate = "34000";
        return false;
    }
    if (!s->open || !s->positioned) {
        sqlcode = -508;
        sqlstate = "24504";
        return false;
    }
    if (!s->tr.hidden_rowid) {
        sqlcode = -510;
        sqlstate = "42828";
        return false;
    }
    // the row the cursor stands on is its statement's current result row
    rowid = sqlite3_column_int64(s->stmt, s->visible);
    return true;
}

}  // namespace vyrsrv
