// The print engine's 8-bit mode against the C library's snprintf and {fmt}'s
// bounded format_to_n, side by side on the same texts: a converter template,
// a zero-filled hexadecimal number, a signed decimal, a string and a GUID.
// After the runs it prints, per format, the engine's time over snprintf's and
// over {fmt}'s (fastest run of each; with --benchmark_repetitions, the
// fastest repetition). {fmt} is a benchmark-only dependency: the image and
// the host's core never link it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "include/uefi_base.h"
#include "print/format.h"

namespace {

// The longest text here, a GUID in 36 characters, needs 37 with its terminator, so no contender
// ever truncates and all do the full work. A longer text added to the comparison must still fit in
// 63 characters.
constexpr UINTN kBufferSize = 64;

const EFI_GUID kGuid = {
    0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
const char kName[] = "SataController";

// The Engine, Snprintf and Fmt functions that share a suffix must produce equal text from equal
// values, since PrintRatios divides their times. This one gives Pci(0x1C,0x4).
void EngineTemplate(benchmark::State& state) {
  char buffer[kBufferSize];
  UINT32 device = 0x1C;
  for (auto _ : state) {
    // Hides the value from the compiler in each iteration. Without it the argument would be a
    // known constant and part of the formatting could be done at compile time or moved out of the
    // loop.
    benchmark::DoNotOptimize(device);
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, "Pci(0x%X,0x%X)", device, 4u));
    // Makes the compiler treat all memory as observed here, so the characters stored in buffer
    // count as used and cannot be dropped, although nothing reads them.
    benchmark::ClobberMemory();
  }
}

void SnprintfTemplate(benchmark::State& state) {
  char buffer[kBufferSize];
  unsigned device = 0x1C;
  for (auto _ : state) {
    benchmark::DoNotOptimize(device);
    benchmark::DoNotOptimize(snprintf(buffer, kBufferSize, "Pci(0x%X,0x%X)", device, 4u));
    benchmark::ClobberMemory();
  }
}

// {fmt} writes at most the size it is given and no terminator: it is given
// one character less and the terminator is stored after, as the others do.
void FmtTemplate(benchmark::State& state) {
  char buffer[kBufferSize];
  unsigned device = 0x1C;
  for (auto _ : state) {
    benchmark::DoNotOptimize(device);
    // The result's out points just past the last character written and its size is the untruncated
    // length. For Pci(0x1C,0x4) out is buffer + 13; at the limit it would be buffer + 63, still a
    // valid place for the terminator.
    auto result = fmt::format_to_n(buffer, kBufferSize - 1, "Pci(0x{:X},0x{:X})", device, 4u);
    *result.out = 0;
    benchmark::DoNotOptimize(result.size);
    benchmark::ClobberMemory();
  }
}

// The value has six hexadecimal digits, so a width of eight makes two fill zeros: 001234AB.
void EngineZeroFilledHex(benchmark::State& state) {
  char buffer[kBufferSize];
  UINT32 value = 0x1234ABu;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, "%08X", value));
    benchmark::ClobberMemory();
  }
}

void SnprintfZeroFilledHex(benchmark::State& state) {
  char buffer[kBufferSize];
  unsigned value = 0x1234ABu;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(snprintf(buffer, kBufferSize, "%08X", value));
    benchmark::ClobberMemory();
  }
}

void FmtZeroFilledHex(benchmark::State& state) {
  char buffer[kBufferSize];
  unsigned value = 0x1234ABu;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    auto result = fmt::format_to_n(buffer, kBufferSize - 1, "{:08X}", value);
    *result.out = 0;
    benchmark::DoNotOptimize(result.size);
    benchmark::ClobberMemory();
  }
}

// A negative value makes the sign part of the work: eight characters, the minus and seven digits.
void EngineSignedDecimal(benchmark::State& state) {
  char buffer[kBufferSize];
  int value = -1234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, "%d", value));
    benchmark::ClobberMemory();
  }
}

void SnprintfSignedDecimal(benchmark::State& state) {
  char buffer[kBufferSize];
  int value = -1234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(snprintf(buffer, kBufferSize, "%d", value));
    benchmark::ClobberMemory();
  }
}

void FmtSignedDecimal(benchmark::State& state) {
  char buffer[kBufferSize];
  int value = -1234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    auto result = fmt::format_to_n(buffer, kBufferSize - 1, "{}", value);
    *result.out = 0;
    benchmark::DoNotOptimize(result.size);
    benchmark::ClobberMemory();
  }
}

void EngineString(benchmark::State& state) {
  char buffer[kBufferSize];
  const char* name = kName;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    // The engine takes an 8-bit string with %a, where C uses %s. In C, %a is a floating-point
    // conversion, so the two format strings cannot be exchanged.
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, "%a", name));
    benchmark::ClobberMemory();
  }
}

void SnprintfString(benchmark::State& state) {
  char buffer[kBufferSize];
  const char* name = kName;
  for (auto _ : state) {
    // With the pointer hidden, the compiler cannot tell that it leads to kName, so the length of
    // 14 must be found at run time.
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(snprintf(buffer, kBufferSize, "%s", name));
    benchmark::ClobberMemory();
  }
}

void FmtString(benchmark::State& state) {
  char buffer[kBufferSize];
  const char* name = kName;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    // Passed as a bare pointer, not as a view with a known length, so {fmt} has to look for the
    // terminator too.
    auto result = fmt::format_to_n(buffer, kBufferSize - 1, "{}", name);
    *result.out = 0;
    benchmark::DoNotOptimize(result.size);
    benchmark::ClobberMemory();
  }
}

// The engine gets one pointer and splits the GUID itself, while the other two are handed eleven
// separate fields. Loading those fields is therefore part of their timed loops.
void EngineGuid(benchmark::State& state) {
  char buffer[kBufferSize];
  const EFI_GUID* guid = &kGuid;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guid);
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, "%g", guid));
    benchmark::ClobberMemory();
  }
}

void SnprintfGuid(benchmark::State& state) {
  char buffer[kBufferSize];
  const EFI_GUID* guid = &kGuid;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guid);
    // Taken after guid is hidden, inside the loop, so the bytes are read again in each iteration
    // as the engine must do.
    const UINT8* d = guid->Data4;
    // The first two bytes of Data4 form the fourth group and the other six the last:
    // E0C14753-F9BE-11D2-9A0C-0090273FC14D.
    benchmark::DoNotOptimize(snprintf(
        buffer, kBufferSize, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid->Data1,
        guid->Data2, guid->Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]));
    benchmark::ClobberMemory();
  }
}

void FmtGuid(benchmark::State& state) {
  char buffer[kBufferSize];
  const EFI_GUID* guid = &kGuid;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guid);
    const UINT8* d = guid->Data4;
    auto result = fmt::format_to_n(
        buffer, kBufferSize - 1,
        "{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", guid->Data1,
        guid->Data2, guid->Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    *result.out = 0;
    benchmark::DoNotOptimize(result.size);
    benchmark::ClobberMemory();
  }
}

// A format with nothing in it: what every call pays before its first
// character (the entry checks, the format's length check, the output set up
// for either width, the terminator).
void EngineEmptyFormat(benchmark::State& state) {
  char buffer[kBufferSize];
  const char* format = "";
  for (auto _ : state) {
    benchmark::DoNotOptimize(format);
    benchmark::DoNotOptimize(FormatWithFlags(buffer, kBufferSize, 0, format));
    benchmark::ClobberMemory();
  }
}

// With --benchmark_repetitions, the fastest repetition: on a shared machine
// the least disturbed one.
double Fastest(const std::vector<double>& times) {
  // Needs at least one time: for an empty vector min_element returns end(), which must not be
  // dereferenced.
  return *std::min_element(times.begin(), times.end());
}

// Suffixes that PrintRatios puts after Engine, Snprintf and Fmt to find the times. They must match
// the benchmark function names exactly, or the row is silently left out.
constexpr const char* kFormats[] = {"Template", "ZeroFilledHex", "SignedDecimal", "String", "Guid"};

// The console report, and the fastest time of every benchmark seen: each
// repetition, or only the "min" aggregate when the repetitions are not shown.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Other aggregates are not times of a run. Repetitions of 10, 11 and 12 ns have a standard
      // deviation of 1 ns, which would otherwise be kept as the fastest time.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      // Time per iteration in the benchmark's own unit. The registrations below set no unit, so it
      // is the library's default, nanoseconds, as the printed table says.
      const double time = run.GetAdjustedRealTime();
      // The function name carries no repetition suffix, so all repetitions and their minimum share
      // one entry. When the key exists, emplace leaves the stored time alone and the next line
      // lowers it if needed.
      auto [entry, added] = fastest_.emplace(run.run_name.function_name, time);
      if (!added) entry->second = std::min(entry->second, time);
    }
  }

  // Call it after the benchmarks have run, as it reads only what ReportRuns has gathered.
  void PrintRatios() const {
    std::printf("\n%-14s %12s %12s %12s %16s %11s\n", "format", "engine", "snprintf", "fmt",
                "engine/snprintf", "engine/fmt");
    for (const char* format : kFormats) {
      auto engine = fastest_.find(std::string("Engine") + format);
      auto library = fastest_.find(std::string("Snprintf") + format);
      auto fmt = fastest_.find(std::string("Fmt") + format);
      // A benchmark filter or a failed run can leave a contender without a time; a row needs all
      // three.
      if (engine == fastest_.end() || library == fastest_.end() || fmt == fastest_.end()) continue;
      // A ratio below 1 means the engine is faster: 30 ns against 60 ns prints 0.50.
      std::printf("%-14s %9.1f ns %9.1f ns %9.1f ns %16.2f %11.2f\n", format, engine->second,
                  library->second, fmt->second, engine->second / library->second,
                  engine->second / fmt->second);
    }
    auto empty = fastest_.find("EngineEmptyFormat");
    if (empty != fastest_.end()) {
      std::printf("engine, empty format (what every call pays): %.1f ns\n", empty->second);
    }
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

// The macro registers each benchmark under its function's name, which PrintRatios looks up, and
// the statistic's name must stay the "min" that ReportRuns tests for.
BENCHMARK(EngineTemplate)->ComputeStatistics("min", Fastest);
BENCHMARK(SnprintfTemplate)->ComputeStatistics("min", Fastest);
BENCHMARK(FmtTemplate)->ComputeStatistics("min", Fastest);
BENCHMARK(EngineZeroFilledHex)->ComputeStatistics("min", Fastest);
BENCHMARK(SnprintfZeroFilledHex)->ComputeStatistics("min", Fastest);
BENCHMARK(FmtZeroFilledHex)->ComputeStatistics("min", Fastest);
BENCHMARK(EngineSignedDecimal)->ComputeStatistics("min", Fastest);
BENCHMARK(SnprintfSignedDecimal)->ComputeStatistics("min", Fastest);
BENCHMARK(FmtSignedDecimal)->ComputeStatistics("min", Fastest);
BENCHMARK(EngineString)->ComputeStatistics("min", Fastest);
BENCHMARK(SnprintfString)->ComputeStatistics("min", Fastest);
BENCHMARK(FmtString)->ComputeStatistics("min", Fastest);
BENCHMARK(EngineGuid)->ComputeStatistics("min", Fastest);
BENCHMARK(SnprintfGuid)->ComputeStatistics("min", Fastest);
BENCHMARK(FmtGuid)->ComputeStatistics("min", Fastest);
BENCHMARK(EngineEmptyFormat)->ComputeStatistics("min", Fastest);

int main(int argc, char** argv) {
  // Removes the flags the library knows from argv, so the check that follows sees only leftovers.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
