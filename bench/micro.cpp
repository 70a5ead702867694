// Micro-benchmarks of the hot path, in bytes per second of input:
// build/bench/bench/r2q-micro   (Google Benchmark options apply)
#include "Extraction.h"

#include "core/UConversion.h"
#include "core/UFoncGen.h"
#include "rtl/Classes.h"
#include "rtl/ReadBlock.h"
#include "rtl/Scanner.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Record lines of a synthetic extraction, without their line ends.
const std::vector<AnsiString>& RecordLines() {
    static const std::vector<AnsiString> lines = [] {
        const std::string text = GenerateExtraction(4'000'000);
        std::vector<AnsiString> result;
        std::size_t start = text.find("\r\n") + 2;  // after the heading
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            result.emplace_back(text, start, end - start);
        return result;
    }();
    return lines;
}

const std::string& Text16M() {
    static const std::string text = GenerateExtraction(16'000'000);
    return text;
}

// The big file's size: far beyond the caches, as the run meets it.
const TFileBytes& Bytes200M() {
    static const TFileBytes bytes = TFileBytes::Of(GenerateExtraction(200'000'000));
    return bytes;
}

template <class Scan>
R2Q_ALWAYS_INLINE std::uint64_t CountLfWith(const char* s, std::size_t n) {
    std::uint64_t count = 0;
    ForEachBlockUntil<Scan>(s, n, '\n', [&count](std::size_t, std::uint64_t hits) {
        count += static_cast<std::uint64_t>(std::popcount(hits));
        return false;
    });
    return count;
}
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 std::uint64_t CountLfAvx2(const char* s, std::size_t n) { return CountLfWith<TScanAvx2>(s, n); }
#endif
std::uint64_t CountLf(const char* s, std::size_t n) {
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        return CountLfAvx2(s, n);
#endif
    return CountLfWith<TScanBase>(s, n);
}

// The floor of one pass over the big file in memory: the scanner's compare
// of every block and nothing else. The run makes two such passes (the
// lines, then each record up to field 15) on top of its reading, since the
// line list is whole before the first record is converted.
void BM_OnePassOver200MB(benchmark::State& state) {
    const TFileBytes& bytes = Bytes200M();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountLf(bytes.data.get(), bytes.size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size));
}
BENCHMARK(BM_OnePassOver200MB)->Unit(benchmark::kMillisecond);


void BM_DecoupeChaine(benchmark::State& state) {
    const auto& lines = RecordLines();
    TStringList fields;
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const AnsiString& line = lines[i];
        DecoupeChaine(line, fields, ';');
        benchmark::DoNotOptimize(fields.Count());
        bytes += line.size();
        if (++i == lines.size())
            i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DecoupeChaine);

// The places of a record's first 16 separators, as the run finds them (the
// argument: 0 for the compare of every processor, 1 AVX2), against
// DecoupeChaine's list above.
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindAvx2(const AnsiString& s, std::uint64_t* places) {
    return FindFirst<TScanAvx2>(s.data(), s.size(), ';', kChampsLus, places);
}
#endif
void BM_TrouverSeparateurs(benchmark::State& state) {
    const auto& lines = RecordLines();
    std::uint64_t places[kChampsLus + kFindRoom];
    const auto find = [&](const AnsiString& s) {
        switch (state.range(0)) {
#if R2Q_SCAN_AVX2
        case 1: return FindAvx2(s, places);
#endif
        default: return FindFirst<TScanBase>(s.data(), s.size(), ';', kChampsLus, places);
        }
    };
#if R2Q_SCAN_AVX2
    if (state.range(0) == 1 && !ScanWithAvx2()) {
        state.SkipWithError("not on this processor");
        return;
    }
#endif
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const AnsiString& line = lines[i];
        benchmark::DoNotOptimize(find(line));
        benchmark::DoNotOptimize(places[15]);
        bytes += line.size();
        if (++i == lines.size())
            i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_TrouverSeparateurs)->Arg(0)->Arg(1);

void BM_ConvertirLigne(benchmark::State& state) {
    const auto& lines = RecordLines();
    TStringList fields;
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const AnsiString& line = lines[i];
        AnsiString result = ConvertirLigne(line, fields);
        benchmark::DoNotOptimize(result.data());
        bytes += line.size();
        if (++i == lines.size())
            i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ConvertirLigne);

// As the run calls it: the result's storage reused from line to line.
void BM_ConvertirLigne_ReusedResult(benchmark::State& state) {
    const auto& lines = RecordLines();
    TStringList fields;
    AnsiString result;
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const AnsiString& line = lines[i];
        ConvertirLigne(line, fields, result);
        benchmark::DoNotOptimize(result.data());
        bytes += line.size();
        if (++i == lines.size())
            i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ConvertirLigne_ReusedResult);

// The line list's own loop (rtl/Classes.cpp) over each compare, the ends
// written ahead of their count by kAhead, on a 16 MB file's bytes (the
// arguments: 0 the compare of every processor, 1 AVX2; kAhead).
template <class Scan, int kAhead>
R2Q_ALWAYS_INLINE void CutLinesWith(TStringList& list, const char* bytes, std::size_t size) {
    std::uint64_t crBefore = 0;
    TStringList::TAppender lines(list);
    ForEachBlock2<Scan>(bytes, size, '\r', '\n', [&](std::size_t at, std::uint64_t cr, std::uint64_t lf) {
        lines.template Add<kAhead>(at, cr | (lf & ~(cr << 1 | crBefore)));
        crBefore = cr >> 63;
    });
}
#if R2Q_SCAN_AVX2
template <int kAhead>
R2Q_TARGET_AVX2 void CutLinesAvx2(TStringList& list, const char* bytes, std::size_t size) {
    CutLinesWith<TScanAvx2, kAhead>(list, bytes, size);
}
#endif
void BM_CutLines(benchmark::State& state) {
    const std::string& text = Text16M();
    const auto scan = state.range(0);
    const bool two = state.range(1) == 2;
#if R2Q_SCAN_AVX2
    if (scan == 1 && !ScanWithAvx2()) {
        state.SkipWithError("not on this processor");
        return;
    }
#endif
    for (auto _ : state) {
        TStringList lines;
        lines.Share(text);
        switch (scan) {
#if R2Q_SCAN_AVX2
        case 1: two ? CutLinesAvx2<2>(lines, text.data(), text.size()) : CutLinesAvx2<1>(lines, text.data(), text.size()); break;
#endif
        default: CutLinesWith<TScanBase, 0>(lines, text.data(), text.size()); break;
        }
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CutLines)->Args({0, 0})->Args({1, 2})->Args({1, 1})->Unit(benchmark::kMillisecond);

// Cutting a 16 MB file's bytes into the line list, into a new list each time,
// as a run does (the copy that stands for the read is not timed).
void BM_TStringList_SetLines(benchmark::State& state) {
    const std::string& text = Text16M();
    for (auto _ : state) {
        state.PauseTiming();
        TFileBytes bytes = TFileBytes::Of(text);
        TStringList lines;
        state.ResumeTiming();
        lines.SetLines(std::move(bytes));
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TStringList_SetLines)->Unit(benchmark::kMillisecond);

// The conversion without files: cut the lines, convert every record into one
// output buffer with CR LF, as the run writes into its output buffer. The
// ceiling of what the end-to-end run can reach.
void BM_ConvertirEnMemoire(benchmark::State& state) {
    const std::string& text = Text16M();
    std::string out;
    for (auto _ : state) {
        state.PauseTiming();
        TFileBytes bytes = TFileBytes::Of(text);
        state.ResumeTiming();
        TStringList lines, fields;
        lines.SetLines(std::move(bytes));
        out.clear();
        for (std::int64_t i = 1; i < lines.Count(); ++i) {
            const TValeurs valeurs = LireValeurs(lines[i], fields, kChampsLus);
            const std::size_t at = out.size();
            out.resize(at + valeurs.Taille() + 2);
            char* fin = valeurs.Copier(out.data() + at);
            fin[0] = '\r';
            fin[1] = '\n';
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertirEnMemoire)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
