// A library source for tests: serves definitions and headers written with the project's writers, and
// counts how often each object was asked for. It installs itself as the repository's source while it
// lives and puts the previous one back afterwards. Written gives a data object's written bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "geometry/archive.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/library_source.h"
#include "vehicles/library/object_info.h"

// The bytes the project's writer gives for a data object (a failing write fails the test).
inline std::vector<std::uint8_t> Written(const CSODefDataBase& data) {
    CSODefArchive ar;
    EXPECT_TRUE(data.Write(ar));
    EXPECT_EQ(ar.GetClassId(), data.GetClassID());
    return ar.GetBuffer();
}

class CTestLibrarySource : public ISODefLibrarySource {
public:
    CTestLibrarySource() : m_previous(GetLibrarySource()) { SetLibrarySource(this); }
    ~CTestLibrarySource() override { SetLibrarySource(m_previous); }

    CTestLibrarySource(const CTestLibrarySource&) = delete;
    CTestLibrarySource& operator=(const CTestLibrarySource&) = delete;

    // Serves the object under its header's handle id: its written definition and its header.
    // False when the writer refuses the object.
    bool Add(const CSODefDataBase& data) {
        CSODefArchive written;
        if (!data.Write(written)) {
            return false;
        }
        const std::uint32_t id = data.m_objectInfo.Handle.GetId();
        m_definitions[id] = written.GetBuffer();
        m_headers[id] = data.m_objectInfo;
        return true;
    }
    // Serves any bytes as the definition of an id (without a header).
    void AddDefinition(std::uint32_t id, std::vector<std::uint8_t> bytes) {
        m_definitions[id] = std::move(bytes);
    }
    void AddHeader(const CSODefObjectInfo& header) { m_headers[header.Handle.GetId()] = header; }

    bool LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) override {
        ++m_loads[handle.GetId()];
        const auto it = m_definitions.find(handle.GetId());
        if (it == m_definitions.end()) {
            return false;
        }
        definition.SetBuffer(it->second.data(), it->second.size());
        return true;
    }

    bool ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) override {
        ++m_headerReads[handle.GetId()];
        const auto it = m_headers.find(handle.GetId());
        if (it == m_headers.end()) {
            return false;
        }
        header = it->second;
        return true;
    }

    int Loads(std::uint32_t id) const { return Count(m_loads, id); }
    int HeaderReads(std::uint32_t id) const { return Count(m_headerReads, id); }
    // Every load and header read, of any id.
    int TotalReads() const { return Sum(m_loads) + Sum(m_headerReads); }

private:
    static int Sum(const std::map<std::uint32_t, int>& counts) {
        int sum = 0;
        for (const auto& [id, count] : counts) {
            sum += count;
        }
        return sum;
    }
    static int Count(const std::map<std::uint32_t, int>& counts, std::uint32_t id) {
        const auto it = counts.find(id);
        return it != counts.end() ? it->second : 0;
    }

    ISODefLibrarySource* m_previous;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_definitions;
    std::map<std::uint32_t, CSODefObjectInfo> m_headers;
    std::map<std::uint32_t, int> m_loads;
    std::map<std::uint32_t, int> m_headerReads;
};
