// Factory registries of the four roles and the dispatch functions that create objects through them.
//
// Each concrete factory has one static instance, defined in the source file of its kind, whose
// constructor appends {class id, factory} to its registry. The registries are function-local
// statics, so registration works whatever order static initialisers run in. Lookups scan from the
// first entry and take the first with the class id; an id without an entry gives an empty pointer.
//
//   data registry         keyed by data class id      (CreateData)
//   computation registry  keyed by data class id      (CreateCalc...)
//   drawing registry      keyed by computation id     (CreateCad)
//   attribute registry    keyed by attribute id       (no dispatch: owners build attributes)
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "vehicles/library/role_bases.h"

class CSODefArchive;
class CSODefDataBase;

class ISODefDataFactoryInstance {
public:
    virtual std::unique_ptr<CSODefDataBase> Create(CSODefArchive& ar) = 0;

    virtual ~ISODefDataFactoryInstance() = default;
};

class ISODefCalcFactoryInstance {
public:
    virtual std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, int preset) = 0;
    virtual std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data,
                                                   const CSODefAttrBase& attr) = 0;
    virtual std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, CSODefAttrBase& attr) = 0;

    virtual ~ISODefCalcFactoryInstance() = default;
};

class ISODefCadFactoryInstance {
public:
    virtual std::unique_ptr<CSODefCadBase> Create(const CSODefCalcBase& calc) = 0;
    virtual std::unique_ptr<CSODefCadBase> Create(CSODefCalcBase& calc) = 0;

    virtual ~ISODefCadFactoryInstance() = default;
};

class ISODefNewAttribFactoryInstance {
public:
    virtual std::unique_ptr<CSODefAttrBase> Create() = 0;
    virtual std::unique_ptr<CSODefAttrBase> Create(CSODefArchive& ar) = 0;

    virtual ~ISODefNewAttribFactoryInstance() = default;
};

template <class TFactory>
struct SSODefRegistryEntry {
    int classId;        // the key
    TFactory* factory;  // not owned; a static instance
};

template <class TFactory>
using TSODefRegistry = std::vector<SSODefRegistryEntry<TFactory>>;

TSODefRegistry<ISODefDataFactoryInstance>& GetDataFactoryRegistry();
TSODefRegistry<ISODefCalcFactoryInstance>& GetCalcFactoryRegistry();
TSODefRegistry<ISODefCadFactoryInstance>& GetCadFactoryRegistry();
TSODefRegistry<ISODefNewAttribFactoryInstance>& GetAttribFactoryRegistry();

// The factory registered under classId, or null.
template <class TFactory>
TFactory* FindFactory(const TSODefRegistry<TFactory>& registry, int classId) {
    for (const SSODefRegistryEntry<TFactory>& entry : registry) {
        if (entry.classId == classId) {
            return entry.factory;
        }
    }
    return nullptr;
}

// Builds the data object stored at the archive's read position, by the class id peeked from it.
// Empty when no factory has the id or reading fails (the archive's error code says why).
std::unique_ptr<CSODefDataBase> CreateData(CSODefArchive& ar);

std::unique_ptr<CSODefCalcBase> CreateCalc(const CSODefDataBase& data);
std::unique_ptr<CSODefCalcBase> CreateCalcAttrCopy(const CSODefDataBase& data, const CSODefAttrBase& attr);
std::unique_ptr<CSODefCalcBase> CreateCalcAttrRef(const CSODefDataBase& data, CSODefAttrBase& attr);
std::unique_ptr<CSODefCadBase> CreateCad(CSODefCalcBase& calc);

std::unique_ptr<CSODefCadVehicle> MakeCadVehicle(CSODefCalcBase& calc);

// --- Factory templates ---------------------------------------------------------------------------
// A concrete factory derives from its template instance; its one static instance registers it.

template <class TData>
class TCSODefDataFactoryInstance : public ISODefDataFactoryInstance {
public:
    explicit TCSODefDataFactoryInstance(int classId) { GetDataFactoryRegistry().push_back({classId, this}); }

    std::unique_ptr<CSODefDataBase> Create(CSODefArchive& ar) override {
        auto data = std::make_unique<TData>();
        if (!data->Read(ar)) {
            return nullptr;
        }
        return data;
    }
};

template <class TCalc, class TData, class TAttr>
class TCSODefCalcFactoryInstance : public ISODefCalcFactoryInstance {
public:
    explicit TCSODefCalcFactoryInstance(int dataClassId) {
        GetCalcFactoryRegistry().push_back({dataClassId, this});
    }

    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, int preset) override {
        const auto* typed = dynamic_cast<const TData*>(&data);
        return typed ? std::make_unique<TCalc>(*typed, preset) : nullptr;
    }
    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, const CSODefAttrBase& attr) override {
        const auto* typed = dynamic_cast<const TData*>(&data);
        const auto* typedAttr = dynamic_cast<const TAttr*>(&attr);
        return typed && typedAttr ? std::make_unique<TCalc>(*typed, *typedAttr) : nullptr;
    }
    // The calculation's modifiable constructor gives a fresh attribute object (not locked, holding no
    // values) preset 1; the factory adds none of its own, so the preset is applied once.
    std::unique_ptr<CSODefCalcBase> Create(const CSODefDataBase& data, CSODefAttrBase& attr) override {
        const auto* typed = dynamic_cast<const TData*>(&data);
        auto* typedAttr = dynamic_cast<TAttr*>(&attr);
        return typed && typedAttr ? std::make_unique<TCalc>(*typed, *typedAttr) : nullptr;
    }
};

template <class TCad, class TCalc>
class TCSODefCadFactoryInstance : public ISODefCadFactoryInstance {
public:
    explicit TCSODefCadFactoryInstance(int calcClassId) {
        GetCadFactoryRegistry().push_back({calcClassId, this});
    }

    // A calculation object of another class gives null. The drawing is constructed from a pointer
    // to the calculation object where it has such a constructor, else from a reference.
    std::unique_ptr<CSODefCadBase> Create(const CSODefCalcBase& calc) override {
        const auto* typed = dynamic_cast<const TCalc*>(&calc);
        return typed ? Make(typed) : nullptr;
    }
    std::unique_ptr<CSODefCadBase> Create(CSODefCalcBase& calc) override {
        auto* typed = dynamic_cast<TCalc*>(&calc);
        return typed ? Make(typed) : nullptr;
    }

private:
    template <class TTypedPointer>
    static std::unique_ptr<CSODefCadBase> Make(TTypedPointer typed) {
        if constexpr (std::is_constructible_v<TCad, TTypedPointer>) {
            return std::make_unique<TCad>(typed);
        } else {
            return std::make_unique<TCad>(*typed);
        }
    }
};

template <class TAttr>
class TCSODefAttribFactoryInstance : public ISODefNewAttribFactoryInstance {
public:
    explicit TCSODefAttribFactoryInstance(int classId) {
        GetAttribFactoryRegistry().push_back({classId, this});
    }

    std::unique_ptr<CSODefAttrBase> Create() override { return std::make_unique<TAttr>(); }
    std::unique_ptr<CSODefAttrBase> Create(CSODefArchive& ar) override {
        auto attr = std::make_unique<TAttr>();
        if (!attr->Read(ar)) {
            return nullptr;
        }
        return attr;
    }
};
