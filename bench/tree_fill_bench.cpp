// Filling the left pane's object tree from generated libraries of 100, 1,000 and 5,000 airplanes
// (bench/tree_library.h): a refill with a rebuilt table plus expanding every folder, and
// selecting an object inside a never expanded group. The baseline, in the same run, builds a
// QTreeWidget of the same texts and shape and sorts it with sortItems. All figures are per airplane.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "app/object_tree_ctrl.h"
#include "app/testing/tree_waits.h"
#include "bench/bench_errors.h"
#include "bench/tree_library.h"
#include "testing/qt_runtime_folder.h"
#include "vehicles/library/db_reader.h"

namespace {

// One open library per size for the whole run.
class CBenchLibrary {
public:
    explicit CBenchLibrary(int airplanes) : m_folder(bench_tree::BuildLibrary("tree-fill-bench", airplanes)) {
        if (!CSODefDBReader::Instance().OpenLibrary(m_folder.string(), "")) {
            throw std::runtime_error("the benchmark library did not open");
        }
    }
    ~CBenchLibrary() {
        CSODefDBReader::Instance().Close();
        std::filesystem::remove_all(m_folder);
    }

private:
    std::filesystem::path m_folder;
};

// Opens every folder below the item, each once its level is in.
void ExpandAll(CSelectObjectTreeCtrl& tree, QTreeWidgetItem* parent) {
    for (int row = 0; row < parent->childCount(); ++row) {
        QTreeWidgetItem* child = parent->child(row);
        if (child->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
            tree_testing::ExpandAndWait(tree, child);
            ExpandAll(tree, child);
        }
    }
}

struct STextNode {
    QString text;
    std::vector<STextNode> children;
};

STextNode Shape(const QTreeWidgetItem* parent) {
    STextNode node{parent->text(0), {}};
    for (int row = 0; row < parent->childCount(); ++row) {
        node.children.push_back(Shape(parent->child(row)));
    }
    return node;
}

void AddItems(QTreeWidgetItem* parent, const STextNode& node) {
    for (const STextNode& child : node.children) {
        auto* item = new QTreeWidgetItem(parent, QStringList(child.text));
        AddItems(item, child);
    }
}

void BM_TreeRefillAndExpandAll(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    CBenchLibrary library(airplanes);
    CSelectObjectTreeCtrl tree;
    for (auto _ : state) {
        tree.Refill(true);
        tree_testing::WaitUntilFilled(tree);
        ExpandAll(tree, tree.invisibleRootItem());
        benchmark::DoNotOptimize(tree.Records().size());
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
    state.counters["items"] = static_cast<double>(tree.Records().size());
}

void BM_QTreeWidgetSameShapeSorted(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    CBenchLibrary library(airplanes);
    CSelectObjectTreeCtrl tree;
    tree.Refill(true);
    tree_testing::WaitUntilFilled(tree);
    ExpandAll(tree, tree.invisibleRootItem());
    const STextNode shape = Shape(tree.invisibleRootItem());
    for (auto _ : state) {
        QTreeWidget widget;
        widget.setHeaderHidden(true);
        for (const STextNode& top : shape.children) {
            auto* item = new QTreeWidgetItem(&widget, QStringList(top.text));
            AddItems(item, top);
        }
        widget.sortItems(0, Qt::AscendingOrder);
        widget.expandAll();
        benchmark::DoNotOptimize(widget.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
}

void BM_SelectObjectInNeverExpandedGroup(benchmark::State& state) {
    const int airplanes = static_cast<int>(state.range(0));
    CBenchLibrary library(airplanes);
    CSelectObjectTreeCtrl tree;
    tree.Refill(true);
    const auto last = static_cast<unsigned>(airplanes);
    for (auto _ : state) {
        state.PauseTiming();
        tree.Refill(false);
        tree_testing::WaitUntilFilled(tree);
        state.ResumeTiming();
        if (!tree.SelectObject(last)) {
            state.SkipWithError("the object was not found");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * airplanes);
}

}  // namespace

BENCHMARK(BM_TreeRefillAndExpandAll)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTreeWidgetSameShapeSorted)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectObjectInNeverExpandedGroup)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test_scope::ProvideRuntimeFolder();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
