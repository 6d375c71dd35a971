// The process semaphore: one holder thread at a time, blocking acquire.
// The holder may acquire again (each acquire needs its release); a release
// by a thread that does not hold it is refused with -1.
#include <pthread.h>

#include "rt_state.h"
#include "vyrapp.h"

namespace rt {
namespace {

pthread_mutex_t g_sem_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_sem_free = PTHREAD_COND_INITIALIZER;
uint32_t g_owner = 0;  // thread id of the holder, 0 = free
uint32_t g_depth = 0;

}  // namespace

void reinitSemaphoreAfterFork() {
    // Only the forking thread lives on in the child; whatever another
    // thread held there is gone.
    g_sem_mutex = PTHREAD_MUTEX_INITIALIZER;
    g_sem_free = PTHREAD_COND_INITIALIZER;
    g_owner = 0;
    g_depth = 0;
}

}  // namespace rt

using namespace rt;

extern "C" int rtAcquireSemaphore(void) {
    const uint32_t self = threadId();
    if (pthread_mutex_lock(&g_sem_mutex) != 0) return -1;
    if (g_owner == self) {
        ++g_depth;
    } else {
        while (g_owner != 0) pthread_cond_wait(&g_sem_free, &g_sem_mutex);
        g_owner = self;
        g_depth = 1;
    }
    pthread_mutex_unlock(&g_sem_mutex);
    return 0;
}

extern "C" int rtReleaseSemaphore(void) {
    const uint32_t self = threadId();
    if (pthread_mutex_lock(&g_sem_mutex) != 0) return -1;
    int rc = 0;
    if (g_owner != self) {
        rc = -1;
    } else if (--g_depth == 0) {
        g_owner = 0;
        pthread_cond_signal(&g_sem_free);
    }
    pthread_mutex_unlock(&g_sem_mutex);
    return rc;
}
