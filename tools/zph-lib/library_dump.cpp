#include "tools/zph-lib/library_dump.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <set>

#include "geometry/archive.h"
#include "geometry/box2d.h"
#include "tools/zph-lib/definition_reader.h"
#include "tools/zph-lib/library_attributes.h"
#include "tools/zph-lib/library_open.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/vehicle_describer.h"
#include "tools/zph-lib/vehicle_source_reader.h"
#include "vehicles/library/factory_registry.h"

namespace {

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

Json::Value LibraryPart(CSODefDBReader& reader) {
    SLibrarySource library;
    library.version = reader.GetStoredLibraryVersion();
    library.build = reader.LibraryBuildNumber();
    library.description = reader.GetStoredLibraryDescription();
    SSODefLibHistory history;
    if (reader.ReadLibraryHistory(history) && !history.Releases.empty()) {
        library.releaseDate = DateTextOf(history.Releases.front().Date.m_date);
        library.releaseNotes = history.Releases.front().Text2;
    }
    CQMSQLiteStmt types = reader.Connection().Query("SELECT fType FROM memDB.tServiceArr ORDER BY fType");
    while (types && types.Step() == SQLITE_ROW) {
        const int type = types.ColumnInt(0);
        library.serviceTypes.push_back({type, reader.GetServiceArrText(type)});
    }
    return LibraryToJson(library);
}

Json::Value HeaderPart(const CSODefObjectInfo& info) {
    Json::Value header(Json::objectValue);
    header["id"] = info.Handle.GetId();
    header["name"] = info.Name;
    header["title"] = info.Title;
    header["flags"] = Hex(info.Flags);
    header["status"] = info.Status;
    header["revisions"] = Json::Value(Json::arrayValue);
    for (const SSODefRevision& r : info.Revisions) {
        Json::Value revision(Json::objectValue);
        revision["version"] = r.Version;
        revision["kind"] = r.Kind;
        revision["date"] = DateTextOf(r.Date.m_date);
        revision["source"] = r.Text;
        for (const SSODefRevisionItem& item : r.Items) {
            Json::Value entry(Json::objectValue);
            entry["code"] = item.Code1;
            entry["key"] = item.Text1;
            revision["items"].append(entry);
        }
        header["revisions"].append(revision);
    }
    return header;
}

// The object's attribute values as lists and searches see them (localised texts replaced), from
// the in-memory copy of the attribute tables; only filled values.
Json::Value AttributePart(CSODefDBReader& reader, CVehHandle handle) {
    Json::Value attributes(Json::objectValue);
    for (int table = 1; table <= 4; ++table) {
        CQMSQLiteStmt row = reader.Connection().QueryBound(
            "SELECT * FROM memDB.tAttribData_" + std::to_string(table) + " WHERE fObjId=? AND fFilter=0",
            handle.ToString());
        if (!row || row.Step() != SQLITE_ROW) {
            continue;
        }
        for (int column = 0; column < row.ColumnCount(); ++column) {
            const std::string name = sqlite3_column_name(row.Get(), column);
            if (name.size() > 1 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1])) &&
                !row.ColumnIsNull(column)) {
                attributes[name.substr(1)] = row.ColumnText(column);
            }
        }
    }
    return attributes;
}

Json::Value DrawingsPart(const CSODefDrawingStore& store) {
    Json::Value drawings(Json::arrayValue);
    for (const auto& [key, element] : store.Elements()) {
        Json::Value entry(Json::objectValue);
        entry["element"] = key.first;
        entry["view"] = key.second;
        entry["primitives"] = static_cast<Json::UInt64>(element.primitives.prims.size());
        SBox2D box;
        if (element.GetExtent2D(box)) {
            for (const double v : {box.minimum.x, box.minimum.y, box.maximum.x, box.maximum.y}) {
                entry["extent"].append(std::round(v * 1e3) / 1e3);
            }
        }
        drawings.append(entry);
    }
    return drawings;
}

// A coupling as the program reads it: where it stands, its height, its steering limit and its code.
Json::Value CouplingToJson(const char* end, const SSODefCoupling& coupling) {
    Json::Value object(Json::objectValue);
    object["end"] = end;
    object["x"] = RoundedValue(coupling.x);
    object["y"] = RoundedValue(coupling.y);
    object["height"] = RoundedValue(coupling.z);
    object["steering_limit_deg"] = RoundedValue(coupling.steeringLimit * 180.0 / std::numbers::pi);
    object["code"] = coupling.GetCode();
    return object;
}

// Every coupling the object stores with a code (the ones a unit hangs on), in the frame of its part:
// an airplane's or a helicopter's tow coupling, a truck's front and rear, each axle group's front and
// rear with the group's index. A combination couples its units' own.
Json::Value CouplingsPart(const CSODefDataBase& data) {
    Json::Value couplings(Json::arrayValue);
    const auto add = [&couplings](const char* end, const SSODefCoupling& coupling, int group) {
        if (coupling.GetCode() != 0) {
            Json::Value object = CouplingToJson(end, coupling);
            if (group >= 0) {
                object["group"] = group;
            }
            couplings.append(object);
        }
    };
    if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(&data)) {
        add("tow", airplane->m_towCoupling, -1);
    } else if (const auto* helicopter = dynamic_cast<const CSODefDataHelicopter*>(&data)) {
        add("tow", helicopter->m_towCoupling, -1);
    } else if (const auto* truck = dynamic_cast<const CSODefDataTruck*>(&data)) {
        add("front", truck->m_frontCoupling, -1);
        add("rear", truck->m_rearCoupling, -1);
    } else if (const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(&data)) {
        for (std::size_t g = 0; g < trailer->m_axleGroups.size(); ++g) {
            add("front", trailer->m_axleGroups[g].frontCoupling, static_cast<int>(g));
            add("rear", trailer->m_axleGroups[g].rearCoupling, static_cast<int>(g));
        }
    }
    return couplings;
}

std::string MakerOf(const Json::Value& attributes, int attribute) {
    return attributes.get(std::to_string(attribute), "").asString();
}

bool DumpObject(CSODefDBReader& reader, CVehHandle handle, Json::Value& object, std::string& error) {
    const std::string key = handle.ToString();
    CSODefObjectInfo header;
    CSODefArchive definition;
    if (!reader.ReadObjectInfo(handle, header) || !reader.LoadObjectArchive(handle, definition)) {
        error = "object " + key + ": no stored header or definition";
        return false;
    }
    const std::unique_ptr<CSODefDataBase> data = CreateData(definition);
    if (!data) {
        error = "object " + key + ": the definition of class " + std::to_string(definition.GetClassId()) +
                " does not read: " + ArchiveErrorToString(definition.GetError());
        return false;
    }
    object["header"] = HeaderPart(header);
    object["attributes"] = AttributePart(reader, handle);
    if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(data.get())) {
        SAirplaneSource source;
        if (!DescribeAirplane(*airplane, MakerOf(object["attributes"], library_attribute::kAirplaneMaker),
                              source, error)) {
            error = "object " + key + ": " + error;
            return false;
        }
        object["definition"] = AirplaneToJson(source);
    } else if (const auto* helicopter = dynamic_cast<const CSODefDataHelicopter*>(data.get())) {
        SHelicopterSource source;
        if (!DescribeHelicopter(*helicopter,
                                MakerOf(object["attributes"], library_attribute::kHelicopterMaker), source,
                                error)) {
            error = "object " + key + ": " + error;
            return false;
        }
        object["definition"] = HelicopterToJson(source);
    } else if (const auto* truck = dynamic_cast<const CSODefDataTruck*>(data.get())) {
        STruckSource source;
        if (!DescribeTruck(*truck, source, error)) {
            error = "object " + key + ": " + error;
            return false;
        }
        object["definition"] = TruckToJson(source);
    } else if (const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(data.get())) {
        STrailerSource source;
        if (!DescribeTrailer(*trailer, source, error)) {
            error = "object " + key + ": " + error;
            return false;
        }
        object["definition"] = TrailerToJson(source);
    } else if (const auto* combination = dynamic_cast<const CSODefDataCombination*>(data.get())) {
        SCombinationSource source;
        DescribeCombination(*combination, source);
        object["definition"] = CombinationToJson(source);
    } else {
        object["definition"]["kind"] = data->GetTypeName();
    }
    object["couplings"] = CouplingsPart(*data);
    object["drawings"] = DrawingsPart(data->m_drawings);
    return true;
}

}  // namespace

bool DumpLibrary(const SDumpOptions& options, Json::Value& dump, std::string& error) {
    CSODefDBReader reader;
    if (!OpenLibraryFolder(reader, options.library, options.key, error)) {
        return false;
    }
    dump = Json::Value(Json::objectValue);
    dump["library"] = LibraryPart(reader);
    dump["objects"] = Json::Value(Json::arrayValue);

    CQMSQLiteStmt ids =
        reader.Connection().Query("SELECT fObjId FROM memDB.tObjData ORDER BY CAST(fObjId AS INTEGER)");
    bool found = false;
    while (ids && ids.Step() == SQLITE_ROW) {
        const std::string text = ids.ColumnText(0);
        const auto id = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        CVehHandle handle;
        if (id == 0 || !handle.SetLibraryId(id) || std::to_string(id) != text) {
            continue;  // GUID objects are not the tool's
        }
        if (options.objectId != 0 && static_cast<int>(id) != options.objectId) {
            continue;
        }
        Json::Value object(Json::objectValue);
        if (!DumpObject(reader, handle, object, error)) {
            return false;
        }
        dump["objects"].append(object);
        found = true;
    }
    if (options.objectId != 0 && !found) {
        error = "the library holds no object " + std::to_string(options.objectId);
        return false;
    }
    // Tow-bars are not stored: the units that name one show what the program makes of its id.
    std::set<int> towbars;
    for (const Json::Value& object : dump["objects"]) {
        const Json::Value& definition = object["definition"];
        for (const Json::Value& unit : definition["units"]) {
            towbars.insert(unit["id"].asInt());
        }
        for (const Json::Value& entry : definition["service_arrangement"]) {
            for (const Json::Value& unit : entry["units"]) {
                towbars.insert(unit["id"].asInt());
            }
        }
    }
    for (const int id : towbars) {
        if (id >= kFirstTowbarId && id <= kLastTowbarId) {
            dump["towbars"].append(TowbarToJson(DescribeTowbar(id)));
        }
    }
    return true;
}
