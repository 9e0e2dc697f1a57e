// The class-number sum near 1,000,000: term by term (one Kronecker symbol
// per a below N/2) against the shorter range with multiplicativity, side by
// side for the same N. Each pair first checks that both give the same sum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "calculator/calculator.h"
#include "console/console.h"
#include "console/streams.h"

namespace classno {
namespace {

// A calculator set up for the discriminant -n, as the main loop leaves it
// just before the class number.
class Setup {
 public:
  explicit Setup(Real n)
      : console_(ConsoleDevices{&output_, nullptr, nullptr, true, true, {}}), calc_(console_) {
    calc_.BuildPrimeTable();
    calc_.N = n;
    accepted_ = calc_.FindFundamental() && calc_.N == n;
    if (accepted_) {
      calc_.ReportDiscriminant();
      calc_.SetUpChi2();
    }
  }
  Calculator& Calc() { return calc_; }
  // An empty text when the setup is sound and both sums agree.
  std::string Problem() {
    if (!accepted_) return "not a fundamental discriminant";
    const Real literal = calc_.ClassNumberSumLiteral();
    const Real fast = calc_.ClassNumberSum();
    if (literal != fast) return "the sums differ";
    sum_ = fast;
    return "";
  }
  Real Sum() const { return sum_; }

 private:
  StringOutput output_;
  Console console_;
  Calculator calc_;
  bool accepted_ = false;
  Real sum_ = 0;
};

template <bool kLiteral>
void BM_ClassNumberSum(benchmark::State& state) {
  Setup setup(static_cast<Real>(state.range(0)));
  if (const std::string problem = setup.Problem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  Calculator& calc = setup.Calc();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kLiteral ? calc.ClassNumberSumLiteral() : calc.ClassNumberSum());
  }
  state.counters["sum"] = setup.Sum();
}

// Each N with its two sums next to each other: the three numbers of the
// speed requirement, then the largest N below 1,000,000 of each kind whose
// shorter range is longer than N/6 ((D/2) = -1 with 3 | N; (D/2) = 0 with
// (D/3) = -1).
const bool kRegistered = [] {
  for (const std::int64_t n : {999983, 999995, 999956, 999987, 999988}) {
    benchmark::RegisterBenchmark("TermByTerm", BM_ClassNumberSum<true>)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Multiplicative", BM_ClassNumberSum<false>)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// Start-up: the prime table and its count line.
void BM_BuildPrimeTable(benchmark::State& state) {
  for (auto _ : state) {
    StringOutput output;
    Console console(ConsoleDevices{&output, nullptr, nullptr, true, true, {}});
    auto calc = std::make_unique<Calculator>(console);
    calc->BuildPrimeTable();
    benchmark::DoNotOptimize(calc->LastPrimeIndex);
  }
  state.SetLabel("start-up");
}
BENCHMARK(BM_BuildPrimeTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace classno
