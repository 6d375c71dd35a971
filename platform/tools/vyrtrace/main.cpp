// vyrtrace [file]: prints the runtime's trace ring readably. Without a file
// the ring of the instance directory ($VYRTRACEFILE, else
// $VYRINSTANCE/vyrtrace.trc) is printed.
#include "sys/trace_ring.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 2 ||
        (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::fprintf(stderr, "usage: vyrtrace [file]\n");
        return argc > 2 ? 2 : 0;
    }
    char path[4096];
    if (argc == 2) {
        std::snprintf(path, sizeof(path), "%s", argv[1]);
    } else if (osTraceRingPath(path, sizeof(path)) != 0) {
        std::fprintf(stderr, "vyrtrace: no instance directory; name the trace file\n");
        return 1;
    }
    if (osTracePrintRing(path, stdout) != 0) {
        std::fprintf(stderr, "vyrtrace: %s is not a readable trace ring\n", path);
        return 1;
    }
    return 0;
}
