/* The references of the end-to-end benchmark: read the file whole, write it
 * back as it is, or with --size N only its first N bytes (the job's limit,
 * with N the converted output's size). With --fsync it writes through a
 * temporary file beside the output, fsync, rename over the output, fsync the
 * folder, as the converter does (without its early write-back hints); without,
 * it truncates the output and writes into it.
 * With --huge the input's block lies on huge pages, as the converter's does.
 * Usage: readwrite [--fsync] [--huge] [--size N] INPUT OUTPUT */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static void fail(const char* what) {
    perror(what);
    exit(1);
}

int main(int argc, char** argv) {
    int durable = 0, huge = 0, arg = 1;
    long long limit = -1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; ++arg) {
        if (strcmp(argv[arg], "--fsync") == 0)
            durable = 1;
        else if (strcmp(argv[arg], "--huge") == 0)
            huge = 1;
        else if (strcmp(argv[arg], "--size") == 0 && arg + 1 < argc)
            limit = atoll(argv[++arg]);
        else
            break;
    }
    if (argc != arg + 2) {
        fprintf(stderr, "usage: readwrite [--fsync] [--huge] [--size N] INPUT OUTPUT\n");
        return 2;
    }
    const char* input = argv[arg];
    const char* output = argv[arg + 1];

    int in = open(input, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
        fail(input);
    size_t size = (size_t)st.st_size, got = 0;
    const size_t hugePage = (size_t)2 << 20;
    char* data;
    if (huge) {
        char* raw = mmap(NULL, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            fail("mmap");
        data = raw + (hugePage - (size_t)raw % hugePage) % hugePage;
        madvise(data, size, MADV_HUGEPAGE);
    } else {
        data = malloc(size ? size : 1);
        if (!data)
            fail("malloc");
    }
    while (got < size) {
        ssize_t n = read(in, data + got, size - got);
        if (n <= 0)
            fail(input);
        got += (size_t)n;
    }
    close(in);
    if (limit >= 0 && (size_t)limit < size)
        size = (size_t)limit;

    char temp[4096];
    int out;
    if (durable) {
        char folderName[4096];
        snprintf(folderName, sizeof folderName, "%s", output);
        snprintf(temp, sizeof temp, "%s/.readwrite-XXXXXX", dirname(folderName));
        out = mkostemp(temp, O_CLOEXEC);
    } else {
        out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (out < 0)
        fail(output);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(out, data + done, size - done);
        if (n < 0)
            fail(output);
        done += (size_t)n;
    }
    if (durable && fsync(out) != 0)
        fail("fsync");
    if (close(out) != 0)
        fail(output);
    if (durable) {
        if (rename(temp, output) != 0)
            fail("rename");
        char folderName[4096];
        snprintf(folderName, sizeof folderName, "%s", output);
        int folder = open(dirname(folderName), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || fsync(folder) != 0)
            fail("fsync folder");
        close(folder);
    }
    if (!huge)
        free(data);
    return 0;
}
