// The core against the C library on the same inputs, in one run:
//   TextToNumber vs std::strtod on short field texts (strtod gets the same text with ".");
//   FormatGeneral vs snprintf("%.4G") on the amounts a press shows;
//   calculateTrip of one press (three conversions, two sentences).
//   calc_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "calc/trip.h"

namespace {

struct FieldText {
    std::string_view core;  // as the field holds it, separator ","
    const char* c;          // the same number for strtod
};

constexpr FieldText kTexts[] = {
    {"120", "120"},
    {"45,5", "45.5"},
    {"0,1", "0.1"},
    {"1E300", "1E300"},
};

void textToNumber(benchmark::State& state) {
    const FieldText& t = kTexts[state.range(0)];
    state.SetLabel(std::string(t.core));
    for (auto _ : state) {
        std::string_view text = t.core;
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(calc::TextToNumber(text, U','));
    }
}

void strtod(benchmark::State& state) {
    const FieldText& t = kTexts[state.range(0)];
    state.SetLabel(t.c);
    for (auto _ : state) {
        const char* text = t.c;
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(std::strtod(text, nullptr));
    }
}

BENCHMARK(textToNumber)->DenseRange(0, 3);
BENCHMARK(strtod)->DenseRange(0, 3);

// The amounts of the worked examples: 436.8, 9.6, 873.6, 7.5E04, 45.55, 1E-05, 1E308, and the
// largest double.
constexpr double kValues[] = {436.8,  9.6,     873.6, 75000.0,
                              45.555, 0.00001, 1e308, 1.7976931348623157e308};
constexpr std::size_t kValueCount = std::size(kValues);

void formatGeneral(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        double v = kValues[k];
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(calc::FormatGeneral(v, U','));
        k = k + 1 == kValueCount ? 0 : k + 1;
    }
}

void snprintfG4(benchmark::State& state) {
    std::size_t k = 0;
    char buffer[32];
    for (auto _ : state) {
        double v = kValues[k];
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.4G", v));
        benchmark::ClobberMemory();
        k = k + 1 == kValueCount ? 0 : k + 1;
    }
}

BENCHMARK(formatGeneral);
BENCHMARK(snprintfG4);

void onePress(benchmark::State& state) {
    calc::TripInput input{"120", "45,5", "8", true, U','};
    for (auto _ : state) {
        benchmark::DoNotOptimize(input);
        benchmark::DoNotOptimize(calc::calculateTrip(input));
    }
}

BENCHMARK(onePress);

}  // namespace

BENCHMARK_MAIN();
