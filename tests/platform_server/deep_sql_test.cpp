// Statement text nested beyond any sensible depth is refused as too
// complex (-101, 54001), never followed until the stack runs out; text
// within the limits still translates and runs.
#include <pthread.h>

#include "server/srv_translate.h"
#include "server_fixture.h"

using namespace srvtest;

namespace {

std::string repeat(const std::string& piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Nested forms of one expression, `n` levels deep.
struct NestedForm {
    const char* name;
    std::string (*text)(size_t n);
};

const NestedForm kForms[] = {
    {"parentheses", [](size_t n) { return "VALUES " + repeat("(", n) + "1" + repeat(")", n); }},
    {"signs", [](size_t n) { return "VALUES " + repeat("+ ", n) + "1"; }},
    {"negations", [](size_t n) { return "VALUES " + repeat("- (", n) + "1" + repeat(")", n); }},
    {"CASE",
     [](size_t n) {
         return "VALUES " + repeat("CASE WHEN 1 = 1 THEN ", n) + "1" + repeat(" END", n);
     }},
    {"CAST",
     [](size_t n) { return "VALUES " + repeat("CAST(", n) + "1" + repeat(" AS INTEGER)", n); }},
    {"function arguments",
     [](size_t n) { return "VALUES " + repeat("ABS(", n) + "1" + repeat(")", n); }},
    {"operator chain", [](size_t n) { return "VALUES 1" + repeat(" + 1", n); }},
    {"subqueries",
     [](size_t n) { return "VALUES " + repeat("(SELECT ", n) + "1" + repeat(")", n); }},
    {"parentheses left open", [](size_t n) { return repeat("(", n); }},
};

// Translates on a thread with a stack far smaller than a process's main
// stack (larger under the address and thread sanitizers, whose frames are
// several times the size): the refusal must come long before the stack ends.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = 4 * 1024 * 1024;
#else
constexpr size_t kSmallStack = 1024 * 1024;
#endif

vyrsrv::Translation translateOnSmallStack(const std::string& text) {
    struct Job {
        const std::string* text;
        vyrsrv::Translation result;
    } job{&text, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kSmallStack);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        j->result = vyrsrv::translateSql(*j->text);
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attr, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.result;
}

}  // namespace

TEST(DeepSql, NestingBeyondTheLimitIsRefusedAsTooComplex) {
    for (const NestedForm& form : kForms) {
        for (size_t n : {size_t{65}, size_t{100000}}) {
            vyrsrv::Translation t = translateOnSmallStack(form.text(n));
            EXPECT_FALSE(t.ok) << form.name << " " << n;
            EXPECT_EQ(t.sqlcode, -101) << form.name << " " << n;
            EXPECT_EQ(t.sqlstate, "54001") << form.name << " " << n;
        }
    }
}

TEST_F(ServerTest, DeepStatementsAreRefusedAndShallowOnesRun) {
    auto link = connect();
    ASSERT_TRUE(link);
    for (const NestedForm& form : kForms) {
        SQLCA ca;
        exec(*link, form.text(5000), &ca);
        EXPECT_EQ(ca.sqlcode, -101) << form.name;
        EXPECT_EQ(state(ca), "54001") << form.name;
    }
    // Text the engine itself finds too deep is refused the same way.
    SQLCA ca;
    exec(*link, "VALUES " + repeat("ABS(", 50) + "1" + repeat(")", 50), &ca);
    EXPECT_EQ(ca.sqlcode, -101);
    EXPECT_EQ(state(ca), "54001");
    // Modest nesting runs and computes.
    EXPECT_EQ(query(*link, "VALUES " + repeat("(", 20) + "1" + repeat(")", 20)),
              (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(query(*link, "VALUES 1" + repeat(" + 1", 20)),
              (std::vector<std::vector<std::string>>{{"21"}}));
    EXPECT_EQ(query(*link, "VALUES " + repeat("ABS(", 10) + "-7" + repeat(")", 10)),
              (std::vector<std::vector<std::string>>{{"7"}}));
}
