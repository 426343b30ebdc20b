// The search box's sorted list: 1,000 and 5,000 search results added one by one in random order through
// AddString, which finds each text's place, against handing the same texts, already sorted, to
// QComboBox::addItems in one call. Both figures are per item, so an insert that grows with the
// list shows up as a rising cost per item. AddString runs inside one fill, as the search box is
// filled; the one-by-one figures announce every entry on its own, and the editable ones have the
// completer of a box the user typed into listening.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCompleter>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

#include "bench/bench_errors.h"
#include "testing/qt_runtime_folder.h"
#include "widgets/tt_combo_box.h"

namespace {

// Texts shaped like search results: a designation, blanks, a maker's name.
QStringList SearchResults(int count) {
    static const char* const kMakers[] = {"Airbus", "Boeing", "Embraer", "Bombardier", "ATR", "Antonov"};
    std::mt19937 random(20261212);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        const int maker = static_cast<int>(random() % std::size(kMakers));
        texts << QStringLiteral("%1%2-%3        %4")
                     .arg(QChar('A' + static_cast<char>(random() % 26)))
                     .arg(random() % 1000, 3, 10, QChar('0'))
                     .arg(random() % 900 + 100)
                     .arg(QString::fromLatin1(kMakers[maker]));
    }
    return texts;
}

// Adds the texts in their random order through AddString: inside one fill, as the search box is
// filled, or one entry at a time (every entry announced to the box on its own).
void AddSorted(benchmark::State& state, bool fill, bool editable) {
    const QStringList texts = SearchResults(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CTTComboBox box;
        if (editable) {
            // The search box after the user typed: its completer filters the list on every change.
            box.setEditable(true);
            box.completer()->setCompletionPrefix("A3");
        }
        box.SetSorted(true);
        {
            std::optional<CTTComboBox::CFill> filling;
            if (fill) {
                filling.emplace(box);
            }
            for (int i = 0; i < texts.size(); ++i) {
                box.AddString(texts[i], i);
            }
        }
        benchmark::DoNotOptimize(box.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AddStringSorted(benchmark::State& state) {
    AddSorted(state, true, false);
}
BENCHMARK(BM_AddStringSorted)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddStringSortedEditable(benchmark::State& state) {
    AddSorted(state, true, true);
}
BENCHMARK(BM_AddStringSortedEditable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddStringSortedOneByOne(benchmark::State& state) {
    AddSorted(state, false, false);
}
BENCHMARK(BM_AddStringSortedOneByOne)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddStringSortedOneByOneEditable(benchmark::State& state) {
    AddSorted(state, false, true);
}
BENCHMARK(BM_AddStringSortedOneByOneEditable)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_AddItemsPresorted(benchmark::State& state) {
    QStringList texts = SearchResults(static_cast<int>(state.range(0)));
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (auto _ : state) {
        QComboBox box;
        box.addItems(texts);
        benchmark::DoNotOptimize(box.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddItemsPresorted)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test_scope::ProvideRuntimeFolder();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
