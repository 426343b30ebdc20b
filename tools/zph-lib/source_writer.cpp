#include "tools/zph-lib/source_writer.h"

#include <json/writer.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "tools/zph-lib/source_reader.h"

namespace {

Json::Value Rounded(double value) {
    const double rounded = std::round(value * 1e4) / 1e4;
    return Json::Value(rounded == 0.0 ? 0.0 : rounded);  // no "-0"
}

void SetText(Json::Value& object, const char* name, const std::string& text) {
    if (!text.empty()) {
        object[name] = text;
    }
}

void SetOptional(Json::Value& object, const char* name, double value) {
    if (value != 0.0) {
        object[name] = Rounded(value);
    }
}

void SetOptional(Json::Value& object, const char* name, int value) {
    if (value != 0) {
        object[name] = value;
    }
}

Json::Value DesignatorsToJson(const SDesignators& d) {
    Json::Value object(Json::objectValue);
    SetText(object, "icao", d.icao);
    SetText(object, "iata", d.iata);
    SetText(object, "wake", d.wake);
    return object;
}

Json::Value WeightsToJson(const SWeights& w) {
    Json::Value object(Json::objectValue);
    SetOptional(object, "max_take_off", w.maxTakeOff);
    SetOptional(object, "max_taxi", w.maxTaxi);
    SetOptional(object, "max_landing", w.maxLanding);
    return object;
}

// `withX`: the group's position is written (it is not implied by the wheelbase or the frame).
Json::Value GearGroupToJson(const SGearGroupSource& g, bool withX) {
    Json::Value object(Json::objectValue);
    if (withX) {
        object["x"] = Rounded(g.x);
    }
    SetOptional(object, "track", g.track);
    if (g.wheelsAcross > 1) {
        object["wheels_across"] = g.wheelsAcross;
        object["wheel_spacing"] = Rounded(g.wheelSpacing);
    }
    if (g.axles > 1) {
        object["axles"] = g.axles;
        object["axle_spacing"] = Rounded(g.axleSpacing);
    }
    object["tyre_m"].append(Rounded(g.tyreDiameter));
    object["tyre_m"].append(Rounded(g.tyreWidth));
    return object;
}

Json::Value PointToJson(const CPoint2D& p) {
    Json::Value point(Json::arrayValue);
    point.append(Rounded(p.x));
    point.append(Rounded(p.y));
    return point;
}

Json::Value ContourToJson(const std::vector<SContourStep>& contour) {
    Json::Value steps(Json::arrayValue);
    for (const SContourStep& step : contour) {
        if (step.arc) {
            Json::Value arc(Json::objectValue);
            arc["through"] = PointToJson(step.through);
            arc["to"] = PointToJson(step.to);
            steps.append(arc);
        } else {
            steps.append(PointToJson(step.to));
        }
    }
    return steps;
}

}  // namespace

Json::Value UnitsToJson(const std::vector<SCombinationUnitSource>& units) {
    Json::Value list(Json::arrayValue);
    for (const SCombinationUnitSource& u : units) {
        Json::Value unit(Json::objectValue);
        unit["id"] = u.id;
        if (u.count != 1) {
            unit["count"] = u.count;
        }
        list.append(unit);
    }
    return list;
}

Json::Value LibraryToJson(const SLibrarySource& library) {
    Json::Value object(Json::objectValue);
    object["version"] = library.version;
    object["build"] = library.build;
    object["description"] = library.description;
    object["release_date"] = library.releaseDate;
    object["release_notes"] = library.releaseNotes;
    for (const SServiceTypeSource& type : library.serviceTypes) {
        Json::Value entry(Json::objectValue);
        entry["type"] = type.type;
        entry["name"] = type.name;
        object["service_types"].append(entry);
    }
    return object;
}

Json::Value AirplaneToJson(const SAirplaneSource& a) {
    Json::Value object(Json::objectValue);
    object["kind"] = "airplane";
    object["id"] = a.id;
    object["maker"] = a.maker;
    object["series"] = a.series;
    object["name"] = a.name;
    object["source"] = a.source;
    object["designators"] = DesignatorsToJson(a.designators);
    Json::Value& codes = object["published_codes"];
    codes["icao"] = a.codes.icao;
    codes["easa"] = a.codes.easa;
    codes["faa_adg"] = a.codes.faaAdg;
    SetText(codes, "faa_tdg", a.codes.faaTdg);
    const Json::Value weights = WeightsToJson(a.weights);
    if (!weights.empty()) {
        object["weights_kg"] = weights;
    }
    SetOptional(object, "max_seats", a.maxSeats);

    Json::Value& dims = object["dimensions_m"];
    dims["overall_length"] = Rounded(a.overallLength);
    dims["wingspan"] = Rounded(a.wingspan);
    dims["tail_height"] = Rounded(a.tailHeight);
    SetOptional(dims, "tail_height_empty", a.tailHeightEmpty);
    dims["wheelbase"] = Rounded(a.wheelbase);
    dims["nose_to_nose_gear"] = Rounded(a.noseToNoseGear);
    dims["outer_main_gear_wheel_span"] = Rounded(a.outerMainGearWheelSpan);
    SetOptional(dims, "cockpit_to_main_gear", a.cockpitToMainGear);
    SetOptional(dims, "engine_span_outer", a.engineSpanOuter);

    Json::Value steering(Json::objectValue);
    SetOptional(steering, "max", a.maxSteeringAngle);
    SetOptional(steering, "symmetric_thrust", a.symmetricThrustSteeringAngle);
    if (!steering.empty()) {
        object["steering_deg"] = steering;
    }

    for (std::size_t i = 0; i < a.gear.size(); ++i) {
        object["gear"].append(GearGroupToJson(a.gear[i], i > 1 || (i == 1 && a.gear[i].x != 0.0)));
    }
    for (const SDoorSource& d : a.doors) {
        Json::Value door(Json::objectValue);
        door["number"] = d.number;
        door["name"] = d.name;
        door["x"] = Rounded(d.x);
        door["y"] = Rounded(d.y);
        door["width"] = Rounded(d.width);
        door["height"] = Rounded(d.height);
        door["sill_min"] = Rounded(d.sillMin);
        door["sill_max"] = Rounded(d.sillMax);
        object["doors"].append(door);
    }
    for (const SServicePointSource& p : a.servicePoints) {
        Json::Value point(Json::objectValue);
        point["type"] = p.type;
        point["x"] = Rounded(p.x);
        point["y"] = Rounded(p.y);
        point["height"] = Rounded(p.height);
        SetOptional(point, "second_height", p.secondHeight);
        if (p.labelDirection < 0.0) {
            point["label_direction_deg"] = "none";
        } else if (std::abs(std::remainder(p.labelDirection - DefaultLabelDirection(p.y), 360.0)) > 1e-4) {
            point["label_direction_deg"] = Rounded(p.labelDirection);
        }
        object["service_points"].append(point);
    }
    for (const SJetBlastSource& b : a.jetBlast) {
        Json::Value blast(Json::objectValue);
        blast["thrust"] = ThrustText(b.thrust);
        blast["speed_ms"] = b.speed;
        blast["impact_length"] = Rounded(b.impactLength);
        blast["half_width"] = Rounded(b.halfWidth);
        if (!b.contour.empty()) {
            blast["contour"] = ContourToJson(b.contour);
        }
        object["jet_blast"].append(blast);
    }
    for (const SServiceArrangementEntrySource& e : a.serviceArrangement) {
        Json::Value entry(Json::objectValue);
        entry["key"] = e.key;
        entry["type"] = e.type;
        entry["units"] = UnitsToJson(e.units);
        entry["x"] = Rounded(e.x);
        entry["y"] = Rounded(e.y);
        entry["heading_deg"] = Rounded(e.heading);
        entry["docking"] = e.rearDocking ? "rear" : "front";
        SetText(entry, "label", e.label);
        for (const CPoint2D& point : e.points) {
            entry["points"].append(PointToJson(point));
        }
        for (const double degrees : e.angles) {
            entry["angles_deg"].append(Rounded(degrees));
        }
        object["service_arrangement"].append(entry);
    }
    if (a.engineInletZone.radius != 0.0) {
        object["engine_inlet_zone_m"]["radius"] = Rounded(a.engineInletZone.radius);
        object["engine_inlet_zone_m"]["length"] = Rounded(a.engineInletZone.length);
    }
    for (const double height : a.wingTipHeights) {
        if (height != 0.0) {
            object["wing_tip_heights_m"].append(Rounded(height));
        }
    }
    return object;
}

Json::Value HelicopterToJson(const SHelicopterSource& h) {
    Json::Value object(Json::objectValue);
    object["kind"] = "helicopter";
    object["id"] = h.id;
    object["maker"] = h.maker;
    object["name"] = h.name;
    object["source"] = h.source;
    const Json::Value designators = DesignatorsToJson(h.designators);
    if (!designators.empty()) {
        object["designators"] = designators;
    }
    const Json::Value weights = WeightsToJson(h.weights);
    if (!weights.empty()) {
        object["weights_kg"] = weights;
    }
    SetOptional(object, "max_seats", h.maxSeats);
    Json::Value& dims = object["dimensions_m"];
    dims["overall_length"] = Rounded(h.overallLength);
    dims["rotor_diameter"] = Rounded(h.rotorDiameter);
    SetOptional(dims, "skid_length", h.skidLength);
    SetOptional(dims, "skid_width", h.skidWidth);
    if (h.maxSteeringAngle != 0.0) {
        object["steering_deg"]["max"] = Rounded(h.maxSteeringAngle);
    }
    for (std::size_t i = 0; i < h.gear.size(); ++i) {
        object["gear"].append(GearGroupToJson(h.gear[i], i == 0));
    }
    return object;
}

std::string FormatJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["precision"] = 10;
    builder["precisionType"] = "significant";
    return Json::writeString(builder, value) + "\n";
}
