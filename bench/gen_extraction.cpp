// Writes a synthetic extraction of at least SIZE bytes (suffixes k, M, G are
// powers of 1000): gen_extraction SIZE OUTPUT [SEED]
#include "Extraction.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: gen_extraction SIZE OUTPUT [SEED]\n");
        return 2;
    }
    char* end = nullptr;
    double size = std::strtod(argv[1], &end);
    switch (*end) {
    case 'k': size *= 1e3; break;
    case 'M': size *= 1e6; break;
    case 'G': size *= 1e9; break;
    default: break;
    }
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 20261218;

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    // Written in pieces, so the generator itself stays small in memory.
    ExtractionGenerator generator(seed);
    std::string chunk;
    generator.AppendHeading(chunk);
    std::size_t written = 0;
    const auto target = static_cast<std::size_t>(size);
    while (written + chunk.size() < target) {
        generator.AppendRecord(chunk);
        if (chunk.size() >= (1 << 20)) {
            written += std::fwrite(chunk.data(), 1, chunk.size(), f);
            chunk.clear();
        }
    }
    written += std::fwrite(chunk.data(), 1, chunk.size(), f);
    if (std::fclose(f) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
