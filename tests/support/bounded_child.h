// Test helper: runs a step in a child process that must end within a few
// seconds, so a step that would block for ever fails the test instead of
// hanging it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The child's exit status (the step's result, 0 to 255), or -1 when it was
// killed (by the alarm, or by a crash).
inline int CLI_testRunBounded(const std::function<int()>& step, unsigned seconds = 10) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(seconds);
        _exit(step() & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens a FIFO for writing after `seconds` unless disarmed first, so that a
// reader blocked on opening it gets end of file instead of waiting for ever.
// fired() tells whether it had to.
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CliFifoWatchdog {
public:
    CliFifoWatchdog(std::string path, int seconds) : path_(std::move(path)) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; }))
                return;
            fired_ = true;
            // Writers come and go until the reader has seen end of file.
            while (!disarmed_) {
                int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return disarmed_; });
            }
        });
    }
    ~CliFifoWatchdog() { disarm(); }
    void disarm() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            disarmed_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
