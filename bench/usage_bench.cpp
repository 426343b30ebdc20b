// Usage report packing and loading: a year's report (365 logins, 300 counters) packed into its
// delivery bytes, next to zlib's own compress2 of the same UTF-16 text; and the report file loaded
// (read, inflate, parse, read the report), next to uncompress of the same bytes alone. Both pairs run
// in one program, so the ratios can be read off one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "services/usage_report.h"
#include "services/usage_report_file.h"
#include "services/utf16_text.h"

namespace {

constexpr int kYearStart = 1700000000;

Hv::CHvUsageReport YearReport() {
    Hv::CHvUsageReport report;
    report.SetWorkstationId("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    report.SetLastSend(kYearStart);
    std::mt19937 random(11);
    for (int day = 0; day < 365; ++day) {
        report.AddLogin("Linux::x86_64::6", kYearStart + day * 86400 + static_cast<int>(random() % 36000));
    }
    const char* makers[] = {"Airbus", "Boeing", "Embraer", "ATR", "Bombardier", "De Havilland"};
    for (int i = 0; i < 295; ++i) {
        report.AddCounter("Obj::Type " + std::to_string(100 + i) + "-" + std::to_string(random() % 900) +
                              "::" + makers[i % 6] + " " + std::to_string(random() % 1000),
                          static_cast<int>(random() % 400));
    }
    for (const char* tool : {"Print", "PDF", "File", "Single", "Compare"}) {
        report.AddCounter(tool, static_cast<int>(random() % 2000));
    }
    report.AddCustomValue("ZPHVer", "3.2.0", false);
    report.AddCustomValue("LibVer", "012/4", false);
    return report;
}

std::vector<std::uint8_t> WideText(const Hv::CHvUsageReport& report) {
    Json::Value value;
    report.WriteJson(value);
    std::vector<std::uint8_t> wide;
    AppendUtf16Le(WriteJsonText(value, false), wide);
    wide.push_back(0);
    wide.push_back(0);
    return wide;
}

void BM_PackYearReport(benchmark::State& state) {
    const Hv::CHvUsageReport report = YearReport();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        report.Pack(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(buffer.size());
    state.counters["text_bytes"] = static_cast<double>(WideText(report).size());
}
BENCHMARK(BM_PackYearReport)->Unit(benchmark::kMicrosecond);

void BM_Compress2SameText(benchmark::State& state) {
    const std::vector<std::uint8_t> wide = WideText(YearReport());
    std::vector<std::uint8_t> out(compressBound(wide.size()));
    for (auto _ : state) {
        uLongf length = out.size();
        compress2(out.data(), &length, wide.data(), wide.size(), 6);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Compress2SameText)->Unit(benchmark::kMicrosecond);

void BM_LoadYearReport(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zephra_usage_bench.rpt";
    Hv::CHvUsageReport report = YearReport();
    report.SetFilePath(path.string());
    report.Save(true);
    for (auto _ : state) {
        Hv::CHvUsageReport loaded;
        loaded.SetFilePath(path.string());
        benchmark::DoNotOptimize(loaded.Load());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadYearReport)->Unit(benchmark::kMicrosecond);

void BM_UncompressAlone(benchmark::State& state) {
    const std::vector<std::uint8_t> wide = WideText(YearReport());
    std::vector<std::uint8_t> compressed(compressBound(wide.size()));
    uLongf length = compressed.size();
    compress2(compressed.data(), &length, wide.data(), wide.size(), 6);
    compressed.resize(length);
    std::vector<std::uint8_t> out(wide.size());
    for (auto _ : state) {
        uLongf produced = out.size();
        uncompress(out.data(), &produced, compressed.data(), compressed.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UncompressAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
