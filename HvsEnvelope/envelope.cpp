#include "HvsEnvelope/envelope.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <new>

#include "HvsEnvelope/env_envelope_grid.h"
#include "HvsEnvelope/env_lakes.h"
#include "HvsEnvelope/env_memory_guard.h"

namespace {

void Widen(CQM2DPoint& minimum, CQM2DPoint& maximum, double x, double y) {
    minimum.x = std::fmin(minimum.x, x);
    minimum.y = std::fmin(minimum.y, y);
    maximum.x = std::fmax(maximum.x, x);
    maximum.y = std::fmax(maximum.y, y);
}

bool Finite(std::initializer_list<double> values) {
    for (const double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

bool EntityIsFinite(const CCadEntity& entity) {
    const SCadGeometry& g = entity.GetGeometry();
    switch (g.kind) {
        case eLine:
            return Finite({g.line.fromX, g.line.fromY, g.line.toX, g.line.toY});
        case eArc:
            return Finite(
                {g.arc.startX, g.arc.startY, g.arc.throughX, g.arc.throughY, g.arc.endX, g.arc.endY});
        case eEllipse:
            return Finite({g.ellipse.centreX, g.ellipse.centreY, g.ellipse.majorRadius, g.ellipse.minorRadius,
                           g.ellipse.axisAngle, g.ellipse.startAngle, g.ellipse.endAngle});
        case eCircle:
            return Finite({g.circle.centreX, g.circle.centreY, g.circle.radius});
        default:
            return true;  // not drawn
    }
}

bool SurfacesAreFinite(const std::vector<SEnvSurface>& surfaces) {
    for (const SEnvSurface& surface : surfaces) {
        for (const SEnvPose& pose : *surface.poses) {
            if (!Finite({pose.x, pose.y, pose.angle})) {
                return false;
            }
        }
        for (const SEnvPoint& point : *surface.sweepPoints) {
            if (!Finite({point.x, point.y})) {
                return false;
            }
        }
        for (const CCadEntity& entity : surface.shape->GetEntities()) {
            if (!EntityIsFinite(entity)) {
                return false;
            }
        }
    }
    return true;
}

bool StripsAreFinite(const std::vector<std::shared_ptr<const SEnvStrip>>& strips) {
    for (const auto& strip : strips) {
        if (!strip) {
            return false;
        }
        for (const SEnvSurfacePoints& p : *strip) {
            if (!Finite({p.x1, p.y1, p.x2, p.y2})) {
                return false;
            }
        }
    }
    return true;
}

bool IsUsableSize(double size) {
    return size > 0.0 && std::isfinite(size);
}

bool IsBox(const CQM2DPoint& minimum, const CQM2DPoint& maximum) {
    return minimum.IsFinite() && maximum.IsFinite() && minimum.x <= maximum.x && minimum.y <= maximum.y;
}

// The result -1 with its reason.
int Fail(SEnvRunReport& report, std::string text) {
    report.errorText = std::move(text);
    return -1;
}

}  // namespace

void EnvBoundingBox(const std::vector<SEnvSurface>& surfaces,
                    const std::vector<std::shared_ptr<const SEnvStrip>>& strips, CQM2DPoint& minimum,
                    CQM2DPoint& maximum) {
    minimum = CQM2DPoint(DBL_MAX, DBL_MAX);
    maximum = CQM2DPoint(-DBL_MAX, -DBL_MAX);
    for (const SEnvSurface& surface : surfaces) {
        CQM2DPoint low;
        CQM2DPoint high;
        surface.shape->GetExtents(low, high);
        const bool hasEntities = !surface.shape->IsEmpty() && low.x <= high.x && low.y <= high.y;
        for (const SEnvPose& pose : *surface.poses) {
            const double c = std::cos(pose.angle);
            const double s = std::sin(pose.angle);
            const auto place = [&](double px, double py) {
                Widen(minimum, maximum, pose.x + px * c - py * s, pose.y + px * s + py * c);
            };
            if (hasEntities) {
                place(low.x, low.y);
                place(low.x, high.y);
                place(high.x, high.y);
                place(high.x, low.y);
            }
            for (const SEnvPoint& p : *surface.sweepPoints) {
                place(p.x, p.y);
            }
        }
    }
    for (const auto& strip : strips) {
        if (!strip) {
            continue;
        }
        for (const SEnvSurfacePoints& p : *strip) {
            Widen(minimum, maximum, p.x1, p.y1);
            Widen(minimum, maximum, p.x2, p.y2);
        }
    }
}

int ComputeEnvelope(SEnvInput& input, double cellSize, double lakeCellSize) {
    return ComputeEnvelope(input, cellSize, lakeCellSize, SEnvRunOptions());
}

int ComputeEnvelope(SEnvInput& input, double cellSize, double lakeCellSize, const SEnvRunOptions& options,
                    SEnvRunReport* reportOut) {
    SEnvRunReport scratch;
    SEnvRunReport& report = reportOut != nullptr ? *reportOut : scratch;
    report = SEnvRunReport();
    CEnvMemoryGuard guard(options.memoryProbe != nullptr ? *options.memoryProbe : SystemMemoryStatus(),
                          options.questionsPerMemoryReading);
    guard.Start();
    try {
        if (!IsUsableSize(cellSize)) {
            return Fail(report, "envelope cell size is not a positive number");
        }
        if (input.surfaces.empty() && input.strips.empty()) {
            return Fail(report, "envelope input has no surface and no strip");
        }
        if (!SurfacesAreFinite(input.surfaces) || !SurfacesAreFinite(input.lakeSurfaces) ||
            !StripsAreFinite(input.strips)) {
            return Fail(report, "envelope input holds a coordinate that is not finite");
        }

        std::vector<std::unique_ptr<SEnvLake>> lakes;
        if (!input.lakeSurfaces.empty() || !input.strips.empty()) {
            CQM2DPoint low;
            CQM2DPoint high;
            EnvBoundingBox(input.lakeSurfaces, input.strips, low, high);
            if (IsBox(low, high)) {
                if (!IsUsableSize(lakeCellSize)) {
                    return Fail(report, "lake cell size is not a positive number");
                }
                CEnvLakeGrid lakeGrid(&input.lakeSurfaces, &input.strips);
                if (!lakeGrid.SetGeometry(low, high, lakeCellSize)) {
                    return Fail(report, "lake grid is too large");
                }
                if (!lakeGrid.FindLakes(lakes, guard)) {
                    return Fail(report, "lake contour does not close");
                }
            }
        }

        CQM2DPoint low;
        CQM2DPoint high;
        EnvBoundingBox(input.surfaces, input.strips, low, high);
        if (!IsBox(low, high)) {
            return Fail(report, "envelope input has nothing to draw");
        }
        CEnvEnvelopeGrid grid(&input.surfaces, &input.strips, std::move(lakes), guard);
        if (!grid.Build(low, high, cellSize, options.store)) {
            return Fail(report, "envelope grid is too large");
        }
        const int result = grid.FindEnvelope(input.polygons);
        report.rounds = grid.GetRoundCount();
        report.peakCellBytes = grid.GetPeakCellBytes();
        report.drawnElements = grid.GetDrawnCount();
        if (result != 0) {
            return Fail(report, "envelope contour does not close");
        }
        return static_cast<int>(input.polygons.size());
    } catch (const CEnvException& e) {
        // The drawing passes name themselves in a few letters: the message always fits.
        std::array<char, 128> message{};
        return Fail(report,
                    e.GetErrorMessage(message.data(), message.size()) ? message.data() : "Memory exception");
    } catch (const std::bad_alloc&) {
        return Fail(report, "out of memory while drawing the envelope");
    } catch (...) {
        return Fail(report, "envelope computation failed");
    }
}

std::vector<CQM2DLocation> EnvelopeOfCadPath(const CBlockDescriptor& block, double cellSize) {
    return EnvelopeOfCadPath(block, cellSize, SEnvRunOptions());
}

std::vector<CQM2DLocation> EnvelopeOfCadPath(const CBlockDescriptor& block, double cellSize,
                                             const SEnvRunOptions& options, SEnvRunReport* report) {
    if (!IsUsableSize(cellSize)) {
        if (report != nullptr) {
            *report = SEnvRunReport();
            report->errorText = "envelope cell size is not a positive number";
        }
        return {};
    }
    try {
        SEnvInput input;
        input.surfaces.emplace_back(std::make_shared<std::vector<SEnvPose>>(1, SEnvPose{0.0, 0.0, 0.0}),
                                    std::make_shared<CBlockDescriptor>(block.Linearize(cellSize / 3)),
                                    nullptr);
        if (ComputeEnvelope(input, cellSize, 0.0, options, report) > 0) {
            return input.polygons.front();
        }
    } catch (const std::bad_alloc&) {
        if (report != nullptr) {
            report->errorText = "out of memory while drawing the envelope";
        }
    }
    return {};
}
