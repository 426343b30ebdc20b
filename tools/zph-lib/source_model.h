// The readable definitions the library tool builds libraries from and dumps them back to: the
// library's own header values and, per aircraft type, its published figures and a compact layout
// from which the tool draws the type. data/sample/README.md describes the JSON form of each field.
//
// Conventions, stated once for every struct below:
// - lengths in metres, weights in kilograms, angles in degrees, speeds in metres per second;
// - "aft of the nose": measured backwards along the centre line from the nose tip;
// - "forward of the main gear": measured forwards from the main gear centre (the origin of the
//   airplane frame; helicopters: the main wheels, or the rotor mast of a helicopter on skids);
// - lateral positions are positive to the left of the centre line;
// - an optional figure is absent when it is 0: the reader refuses a given 0, so 0 never stands for
//   a real value.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "geometry/point2d.h"

// One type of the service arrangement table: the number the entries carry and its text.
struct SServiceTypeSource {
    int type = 0;  // 1 to 255
    std::string name;
};

struct SLibrarySource {
    int version = 0;           // library version (header value 1), shown as 3.<three digits>
    int build = 0;             // second library number (header value 2)
    std::string description;   // header value 10
    std::string releaseDate;   // YYYY-MM-DD, the date of the library's release entry
    std::string releaseNotes;  // text of the release entry
    std::vector<SServiceTypeSource> serviceTypes;  // the arrangement types and their texts
};

struct SDesignators {
    std::string icao;  // ICAO type designator, e.g. "B738"; optional
    std::string iata;  // IATA type code, e.g. "738"; optional
    std::string wake;  // ICAO wake turbulence category, e.g. "M"; optional
};

// The reference codes as the type's documents publish them.
struct SPublishedCodes {
    std::string icao;    // ICAO code letter "A" to "F"
    std::string easa;    // EASA code letter "A" to "F"
    std::string faaAdg;  // FAA airplane design group "I" to "VI"
    std::string faaTdg;  // FAA taxiway design group "1A", "1B", "2" to "7"; optional
};

struct SWeights {
    int maxTakeOff = 0;  // MTOW, kg; optional
    int maxTaxi = 0;     // MTW, kg; optional
    int maxLanding = 0;  // MLW, kg; optional
};

// One gear group: its legs, each with the same wheel arrangement. A group with a track has one leg
// on each side; a group without one has a single leg on the centre line.
struct SGearGroupSource {
    double x = 0.0;             // forward of the main gear; the nose gear stands at the wheelbase
    double track = 0.0;         // between the leg centres; 0: one leg on the centre line
    int wheelsAcross = 1;       // wheels side by side on each axle of a leg, 1 to 4
    double wheelSpacing = 0.0;  // between wheel centres across; given when wheelsAcross > 1
    int axles = 1;              // axles one behind the other, 1 to 4
    double axleSpacing = 0.0;   // between axles; given when axles > 1
    double tyreDiameter = 0.0;
    double tyreWidth = 0.0;
};

struct SDoorSource {
    int number = 0;        // door number, 1 to 255 (the doors page shows numbers above 10 as upper deck)
    std::string name;      // label, e.g. "1L"
    double x = 0.0;        // door centre, aft of the nose
    double y = 0.0;        // lateral position of the door sill; left doors > 0
    double width = 0.0;    // opening
    double height = 0.0;   // opening
    double sillMin = 0.0;  // lowest sill height above ground (the airplane at its heaviest)
    double sillMax = 0.0;  // highest sill height above ground (the airplane at its lightest)
};

struct SServicePointSource {
    int type = 0;                 // 1 to 18: conditioned air, 400 Hz, fuel, ... (the program's table)
    double x = 0.0;               // aft of the nose
    double y = 0.0;               // lateral position
    double height = 0.0;          // above ground
    double secondHeight = 0.0;    // above ground, for points published with two heights; optional
    double labelDirection = 0.0;  // where its label is drawn, degrees counter-clockwise from ahead,
                                  // in [0, 360); kNoLabelDirection: none. Optional in the file
                                  // (default: away from the centre line)
};

// A service point's label direction that stands for "no direction" (stored as a negative angle).
constexpr double kNoLabelDirection = -1.0;

// A direction in degrees turned into [0, 360): the library stores directions as non-negative
// angles, since a negative one means no direction.
inline double NormalisedDirection(double degrees) {
    const double turned = std::fmod(degrees, 360.0);
    return turned < 0.0 ? turned + 360.0 : turned;
}

// The label direction of a point without one given: away from the centre line.
inline double DefaultLabelDirection(double y) {
    return y >= 0.0 ? 90.0 : 270.0;
}

struct SContourStep {
    CPoint2D to;
    bool arc = false;
    CPoint2D through;  // arcs only
};

// One jet-blast contour: how far behind the airplane the blast of one thrust setting keeps one speed.
struct SJetBlastSource {
    enum EThrust { kIdle = 1, kBreakAway = 2, kTakeOff = 3 };

    int thrust = kIdle;         // thrust setting
    double speed = 0.0;         // contour speed, one of the program's eight, e.g. 15.6 (56 km/h)
    double impactLength = 0.0;  // behind the airplane's tail
    double halfWidth = 0.0;     // largest half width of the contour
    // The contour as a closed chain, in (distance behind the tail, lateral) coordinates: the first
    // step's `to` is the start, each further step a line to `to` or an arc through `through` to
    // `to`. Empty: the tool draws a rounded strip from the rearmost exhaust to the impact length.
    std::vector<SContourStep> contour;
};

// Drawing geometry read off the general-arrangement drawings: approximate, used for the drawings,
// the wing tip position and the engine records only.
struct SFuselageLayout {
    double width = 0.0;           // largest width
    double height = 0.0;          // largest height
    double noseLength = 0.0;      // from the nose tip to the full cross-section
    double tailConeLength = 0.0;  // from the end of the full cross-section to the tail tip
    double bottomHeight = 0.0;    // belly above ground
};

// A tapered surface (wing, horizontal or vertical tail): root chord at the fuselage, tip chord at the
// end of the span, both given by their leading-edge position aft of the nose.
struct SSurfaceLayout {
    double rootLeadingEdge = 0.0;
    double rootChord = 0.0;
    double tipLeadingEdge = 0.0;
    double tipChord = 0.0;
    double span = 0.0;        // tip to tip (vertical tail: not used, the tail height sets it)
    double rootHeight = 0.0;  // root above ground (vertical tail: not used)
    double tipHeight = 0.0;   // tip above ground (vertical tail: not used)
};

struct SEngineLayout {
    double y = 0.0;       // engine centre line; the engine on the right mirrors it
    double inletX = 0.0;  // aft of the nose
    double length = 0.0;
    double diameter = 0.0;
    double centreHeight = 0.0;  // above ground
};

struct SAirplaneLayout {
    SFuselageLayout fuselage;
    SSurfaceLayout wing;
    SSurfaceLayout horizontalTail;
    SSurfaceLayout verticalTail;
    std::vector<SEngineLayout> engines;  // left side, inboard first, at most 3
};

struct SCombinationUnitSource {
    int id = 0;     // a truck, trailer or tow-bar of the library
    int count = 1;  // identical units one behind the other
};

// One vehicle placed around an airplane. Its docking point stands at (x aft of the nose, y) and
// the vehicle faces `heading` (degrees counter-clockwise from the airplane's forward direction).
struct SServiceArrangementEntrySource {
    int key = 0;   // the entry's id, unique in the arrangement; its hundreds group the entry's kind
    int type = 0;  // a service type of the library
    std::vector<SCombinationUnitSource> units;
    double x = 0.0;
    double y = 0.0;
    double heading = 0.0;      // degrees
    bool rearDocking = false;  // docks with its rear end, else with its front end
    std::string label;
    // A path the vehicle follows to its place, as the library stores it: in the docking frame (origin
    // at the docking point, x along the vehicle away from its docked end, y to the left of that).
    std::vector<CPoint2D> points;
    // Articulation angles, degrees, as the library stores them: the first belongs to the towing
    // unit itself; each further one turns the next unit (or axle group) about its front coupling.
    std::vector<double> angles;
};
// The danger zone before an engine inlet: a half disc of `radius` ahead of the inlet joined to a
// strip of `length` back along the engine.
struct SEngineInletZone {
    double radius = 0.0;
    double length = 0.0;
};

struct SAirplaneSource {
    int id = 0;          // library id, 1 to 19999
    std::string maker;   // tree group (attribute 134)
    std::string series;  // tree folder below the maker, e.g. "737"
    std::string name;    // object name, e.g. "737-800"
    std::string source;  // the public document the figures come from
    SDesignators designators;
    SPublishedCodes codes;
    SWeights weights;
    int maxSeats = 0;  // optional

    double overallLength = 0.0;
    double wingspan = 0.0;
    double tailHeight = 0.0;                    // with full load
    double tailHeightEmpty = 0.0;               // optional
    double wheelbase = 0.0;                     // nose gear to main gear centre
    double noseToNoseGear = 0.0;                // nose tip to nose gear
    double outerMainGearWheelSpan = 0.0;        // outer edges of the outer main gear tyres
    double cockpitToMainGear = 0.0;             // pilot's eye to main gear centre; optional
    double engineSpanOuter = 0.0;               // between the centre lines of the outer engines; optional
    double maxSteeringAngle = 0.0;              // nose gear at full lock (a turn with asymmetric thrust or
                                                // differential braking reaches it); optional
    double symmetricThrustSteeringAngle = 0.0;  // nose gear in a turn with symmetric thrust and no
                                                // differential braking (a maker's "effective
                                                // steering angle"); optional, not above the maximum

    std::vector<SGearGroupSource> gear;  // nose gear, main gear, then further groups (body gear)
    std::vector<SDoorSource> doors;
    std::vector<SServicePointSource> servicePoints;
    std::vector<SJetBlastSource> jetBlast;
    std::vector<SServiceArrangementEntrySource> serviceArrangement;
    SEngineInletZone engineInletZone;       // optional (both 0)
    double wingTipHeights[2] = {0.0, 0.0};  // h1, h2: the wing tip's lower and upper heights; optional
    std::vector<std::string> approximate;   // names of the figures known only approximately
    SAirplaneLayout layout;
};

struct SHelicopterLayout {
    double noseX = 0.0;        // nose tip, forward of the origin
    double tailX = 0.0;        // the tail boom's end, forward of the origin (negative)
    double cabinLength = 0.0;  // from the nose tip
    double cabinWidth = 0.0;
    double boomWidth = 0.0;
    double rotorX = 0.0;  // main rotor centre, forward of the origin
    double tailRotorDiameter = 0.0;
    double skidX = 0.0;  // skid centre, forward of the origin (helicopters on skids)
};

struct SHelicopterSource {
    int id = 0;
    std::string maker;  // tree folder below "Helicopters" (attribute 201)
    std::string name;
    std::string source;
    SDesignators designators;  // ICAO designator only
    SWeights weights;          // MTOW only
    int maxSeats = 0;          // optional

    double overallLength = 0.0;  // rotors turning
    double rotorDiameter = 0.0;
    double skidLength = 0.0;             // helicopters on skids
    double skidWidth = 0.0;              // helicopters on skids
    double maxSteeringAngle = 0.0;       // steered wheel; optional
    std::vector<SGearGroupSource> gear;  // on wheels: the steered wheel group, then the main wheels
    std::vector<std::string> approximate;
    SHelicopterLayout layout;

    bool OnWheels() const { return !gear.empty(); }
    // The tail rotor's hub, forward of the origin: its rear blade tip ends the overall length, which is
    // measured from the main rotor's front tip with the rotors turning.
    double TailRotorX() const {
        return layout.rotorX + rotorDiameter / 2 - overallLength + layout.tailRotorDiameter / 2;
    }
};
