// Deterministic synthetic RIVO extractions for the benchmarks: made-up pupils,
// quoted fields, Windows-1252 names, CR LF line ends.
#pragma once

#include <cstdint>
#include <string>

class ExtractionGenerator {
public:
    explicit ExtractionGenerator(std::uint64_t seed = 20261218) : state_(seed) {}

    // The heading line, CR LF included.
    void AppendHeading(std::string& out);
    // One record of 20 to 30 quoted fields, CR LF included. Field 14 is one
    // of the level table's codes, or now and then a code the table lacks.
    void AppendRecord(std::string& out);

private:
    std::uint64_t Next();
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    template <std::size_t N>
    const char* Pick(const char* const (&list)[N]) { return list[Below(N)]; }
    void Digits(std::string& out, int count);
    void Date(std::string& out, int firstYear, int years);

    std::uint64_t state_;
    std::uint32_t serial_ = 0;
};

// Heading, then records until the text holds at least size bytes.
std::string GenerateExtraction(std::size_t size, std::uint64_t seed = 20261218);
