#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

namespace kor::test {

// Runs `body` in a child process whose address space may grow by `headroom` bytes beyond what it
// has mapped when it starts, and answers how the child ended: 0 when `body` answered true, 1 when
// it answered false or let anything escape, -1 when the child ended otherwise (it crashed or
// aborted) or could not be made. A build with the address sanitizer cannot bound its address
// space this way: its shadow memory takes more than the bound.
inline int RunWithinAddressSpace(size_t headroom, const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bound =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + static_cast<rlim_t>(headroom);
        const rlimit limit{bound, bound};
        setrlimit(RLIMIT_AS, &limit);
        // Whatever escapes ends the child with its failure, never running the parent's tests on.
        try {
            _exit(body() ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace kor::test
