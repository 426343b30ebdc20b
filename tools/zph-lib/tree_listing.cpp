#include "tools/zph-lib/tree_listing.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "geometry/list_walk.h"
#include "geometry/unit_client.h"
#include "geometry/unit_server.h"
#include "tools/zph-lib/library_open.h"
#include "vehicles/library/object_filter.h"
#include "vehicles/library/object_tree.h"

namespace {

// Answers the unit server with the tool's chosen length unit (and SI-style units otherwise) while
// the listing is made, then puts the previous callback back.
class CListingUnits : public CUnitServerCallback {
public:
    explicit CListingUnits(int lengthUnit) : m_lengthUnit(lengthUnit), m_previous(g_pUnitServerCallback) {
        g_pUnitServerCallback = this;
    }
    ~CListingUnits() override { g_pUnitServerCallback = m_previous; }
    CListingUnits(const CListingUnits&) = delete;
    CListingUnits& operator=(const CListingUnits&) = delete;

    int GetCurrentUnit(int category) const override {
        switch (category) {
            case kUnitCategoryLength:
                return m_lengthUnit;
            case kUnitCategoryAngle:
                return kUnitDegree;
            case kUnitCategorySpeed:
                return kUnitKilometersPerHour;
            default:
                return kUnitDegreesPerSecond;
        }
    }
    double GetCustomUnitFactor(int) const override { return 1.0; }
    std::string GetCustomUnitName(int) const override { return {}; }

private:
    int m_lengthUnit;
    CUnitServerCallback* m_previous;
};

// Keeps the process-wide classification code for the tree build, and restores it.
class CClassificationScope {
public:
    explicit CClassificationScope(int regulation) : m_previous(ClassificationCode) {
        ClassificationCode = regulation;
    }
    ~CClassificationScope() { ClassificationCode = m_previous; }
    CClassificationScope(const CClassificationScope&) = delete;
    CClassificationScope& operator=(const CClassificationScope&) = delete;

private:
    int m_previous;
};

class CTreePrinter {
public:
    CTreePrinter() {
        for (const SObjTreeItem& item : SObjTreeTable::Instance().Items()) {
            m_items.emplace(item.id, &item);
        }
    }

    void Print(int parentId, int depth, std::string& out) const {
        std::vector<STreeControlItem> folders;
        std::vector<STreeControlItem> objects;
        int cursor = -1;
        STreeControlItem child;
        CListWalk walk("CTreePrinter::Print", "the entries of the object-tree table");
        while (walk.Step(SObjTreeTable::Instance().Items().size()) &&
               NextMatchingTreeItem(cursor, parentId, m_filter, child)) {
            (child.isFolder ? folders : objects).push_back(child);
        }
        std::stable_sort(objects.begin(), objects.end(),
                         [](const auto& a, const auto& b) { return a.rankingKey < b.rankingKey; });
        const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
        for (const STreeControlItem& folder : folders) {
            out += indent + (folder.displayText.empty() ? "(no class)" : folder.displayText) + "\n";
            Print(folder.id, depth + 1, out);
        }
        for (const STreeControlItem& object : objects) {
            const SObjTreeItem* item = Item(object.id);
            const SObjTreeItem* parent = item != nullptr ? Item(item->parentId) : nullptr;
            const bool ranked = parent != nullptr && parent->kind == SObjTreeItem::kRankedFolder;
            out += indent + object.objectText + "  " +
                   (ranked ? FormatLength(0, item->value) : "[" + std::to_string(object.handle) + "]") + "\n";
        }
    }

private:
    const SObjTreeItem* Item(int id) const {
        const auto it = m_items.find(id);
        return it == m_items.end() ? nullptr : it->second;
    }

    std::unordered_map<int, const SObjTreeItem*> m_items;
    CSODefObjectFilter m_filter;  // empty: everything passes
};

}  // namespace

bool ListObjectTree(const STreeOptions& options, std::string& listing, std::string& error) {
    CSODefDBReader reader;
    if (!OpenLibraryFolder(reader, options.library, options.key, error)) {
        return false;
    }
    const CListingUnits units(options.lengthUnit);
    const CClassificationScope classification(options.regulation);
    BuildObjectTree(reader, CSODefObjectFilter());
    listing.clear();
    CTreePrinter().Print(-1, 0, listing);
    return true;
}
