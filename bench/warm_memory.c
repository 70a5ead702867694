/* Touches SIZE bytes of fresh memory, on huge pages where the system offers
 * them, then frees it. Run before each timed run: on a virtual machine that
 * reports free memory to its host, memory left free for a few seconds is
 * given back, and the next program to touch it pays the host's page faults,
 * huge pages above all. Warming the memory first makes no program pay for
 * the slow or idle one that ran before it.
 * Usage: warm_memory SIZE */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: warm_memory SIZE\n");
        return 2;
    }
    const size_t size = (size_t)atoll(argv[1]);
    char* p = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        perror("mmap");
        return 1;
    }
    madvise(p, size, MADV_HUGEPAGE);
    for (size_t i = 0; i < size; i += 4096)
        p[i] = 1;
    return 0;
}
