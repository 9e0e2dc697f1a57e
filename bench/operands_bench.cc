// Where the time of the command line's answers goes (`classno A..B`): the
// whole range answered into an output that keeps nothing, and two of its
// parts on their own over the same numbers: the search with its split
// (FindFundamental, KeepSearchSplit) and the class numbers
// (ComputeClassNumber); the rest is the lines.
// A range low in the table and one at its top, where the class group's
// windows are widest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/operands.h"
#include "console/console.h"
#include "console/string_streams.h"

namespace classno {
namespace {

// Takes the lines and keeps none of them.
class NullOutput : public ByteOutput {
 public:
  void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  void Flush() override {}
};

std::string RangeOf(const benchmark::State& state) {
  return std::to_string(state.range(0)) + ".." + std::to_string(state.range(1));
}

// The fundamental discriminants -N of the range with the split that the
// class number reads (N, K2, M2, FactorCount).
struct Found {
  Real n, k2, m2, factor_count;
};
std::vector<Found> FoundIn(std::int64_t first, std::int64_t last) {
  StringOutput output;
  Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
  Calculator calc(console);
  calc.FillPrimeTable();
  std::vector<Found> found;
  for (calc.N = static_cast<Real>(first);
       calc.FindFundamental() && calc.N <= static_cast<Real>(last);
       calc.N = calc.N + 1) {
    calc.KeepSearchSplit();
    found.push_back({calc.N, calc.K2, calc.M2, calc.FactorCount});
  }
  return found;
}

void BM_AnswerRange(benchmark::State& state) {
  NullOutput output;
  OperandAnswers answers(output);
  const std::string range = RangeOf(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(answers.Answer(range));
    output.Flush();
  }
  const auto count = static_cast<double>(FoundIn(state.range(0), state.range(1)).size());
  state.counters["answers"] = count;
  state.counters["per_answer"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
}

void BM_SearchAlone(benchmark::State& state) {
  StringOutput output;
  Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
  Calculator calc(console);
  calc.FillPrimeTable();
  const auto first = static_cast<Real>(state.range(0));
  const auto last = static_cast<Real>(state.range(1));
  for (auto _ : state) {
    for (calc.N = first; calc.FindFundamental() && calc.N <= last; calc.N = calc.N + 1) {
      calc.KeepSearchSplit();
    }
  }
}

void BM_ClassNumberAlone(benchmark::State& state) {
  const std::vector<Found> found = FoundIn(state.range(0), state.range(1));
  StringOutput output;
  Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
  Calculator calc(console);
  calc.FillPrimeTable();
  for (auto _ : state) {
    for (const Found& f : found) {
      calc.N = f.n;
      calc.K2 = f.k2;
      calc.M2 = f.m2;
      calc.FactorCount = f.factor_count;
      benchmark::DoNotOptimize(calc.ComputeClassNumber());
    }
  }
}

void Ranges(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1, 100000})->Args({900000, 999995})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AnswerRange)->Apply(Ranges);
BENCHMARK(BM_SearchAlone)->Apply(Ranges);
BENCHMARK(BM_ClassNumberAlone)->Apply(Ranges);

}  // namespace
}  // namespace classno
