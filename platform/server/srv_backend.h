// The local server behind the runtime: RtBackend over the links of vyrsrv.
// libvyrrt registers it when it loads (vyrsrvRegisterBackend).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "app/rt_backend.h"
#include "srv_link.h"

namespace vyrsrv {

class ServerBackend final : public RtBackend {
public:
    ServerBackend() = default;
    ~ServerBackend() override;

    void connect(const rt_connect_request& req, SQLCA* sqlca) override;
    void connectInfo(uint32_t context, uint32_t link, SQLCA* sqlca) override;
    void defaultDatabaseInfo(uint32_t context, SQLCA* sqlca) override;
    void closeLink(uint32_t link, rt_close_reason reason, SQLCA* sqlca) override;
    void prepare(const rt_request& req, SQLCA* sqlca) override;
    void describe(const rt_request& req, SQLCA* sqlca) override;
    void open(const rt_request& req, SQLCA* sqlca) override;
    void fetch(const rt_request& req, SQLCA* sqlca) override;
    void close(const rt_request& req, SQLCA* sqlca) override;
    void execute(const rt_request& req, SQLCA* sqlca) override;
    void executeImmediate(const rt_request& req, SQLCA* sqlca) override;
    void commit(const rt_request& req, SQLCA* sqlca) override;
    void rollback(const rt_request& req, SQLCA* sqlca) override;
    void compound(const rt_request& req, std::vector<rt_diag_header>* diagnostics,
                  SQLCA* sqlca) override;
    void interrupt(uint32_t context, uint32_t link) override;
    bool inUnitOfWork(uint32_t link) override;
    void call(const rt_request& req, SQLCA* sqlca) override;
    void freeLocator(const rt_request& req, SQLCA* sqlca) override;
    void bind(uint32_t context, uint32_t link, const vyr_bind_file& file, SQLCA* sqlca) override;
    int resultSetInfo(uint32_t link, rt_result_set_info* info, rt_result_set_column** columns,
                      int32_t count, int32_t* out_count) override;

private:
    // One open link; the diagnostics of an asynchronous compound request
    // wait here for the poll that ends it.
    struct LinkRecord {
        std::unique_ptr<Link> link;
        std::vector<RowDiagnostic> async_diagnostics;
        bool async_compound = false;
    };
    using RecordPtr = std::shared_ptr<LinkRecord>;

    RecordPtr find(uint32_t link);
    // Runs `work` on the request's link: at once, or on the link's worker
    // for an asynchronous call type; while a request is outstanding on the
    // link any call polls it.
    template <class Work>
    void run(const rt_request& req, SQLCA* sqlca, Work work);

    std::mutex mutex_;
    std::unordered_map<uint32_t, RecordPtr> links_;
};

// Converts the outcome of one failed sub-statement to the runtime's record.
rt_diag_header diagnosticRecord(const RowDiagnostic& d);

}  // namespace vyrsrv

// Makes the process's server backend the runtime's (again, when another
// backend replaced it; nothing when it is registered already).
extern "C" void vyrsrvRegisterBackend(void);
