// The tests' view of what the vehicle library keeps for itself: a data object's cached drawings and
// nested archive, the state of its SQLite tables and binaries, and the schema the library reader
// reads drawings from.
#pragma once

#include <cstddef>
#include <string>

#include "vehicles/library/data_base.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/db_reader.h"
#include "vehicles/library/sqlite_binary.h"
#include "vehicles/library/sqlite_table.h"

struct SDataObjectPeer {
    // The (element, kind) entries of the object's drawing cache.
    static std::size_t GetDrawingCacheSize(const CSODefDataBase& o) {
        return o.m_drawingCache.m_entries.size();
    }
};

struct SVehicleDataPeer {
    static const CSODefArchive& GetNested(const CSODefDataVehicle& o) { return o.m_nested; }
};

struct SSQLiteTablePeer {
    static int GetColumnCount(const CQMSQLiteTable& o) { return o.m_columns; }
    static int GetCurrentRow(const CQMSQLiteTable& o) { return o.m_currentRow; }
};

struct SSQLiteBinaryPeer {
    static bool IsEncoded(const CQMSQLiteBinary& o) { return o.m_encoded; }
};

struct SDBReaderPeer {
    // "main", or "dddDB" when the library's drawings lie in a database of their own.
    static const std::string& GetDrawingsSchema(const CSODefDBReader& o) { return o.m_drawingsSchema; }
};
