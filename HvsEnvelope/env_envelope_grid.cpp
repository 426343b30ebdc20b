#include "HvsEnvelope/env_envelope_grid.h"

#include <algorithm>

#include "geometry/debug_timer.h"

CEnvEnvelopeGrid::CEnvEnvelopeGrid(const std::vector<SEnvSurface>* surfaces,
                                   const std::vector<std::shared_ptr<const SEnvStrip>>* strips,
                                   std::vector<std::unique_ptr<SEnvLake>> lakes, CEnvMemoryGuard& guard)
    : CEnvLakeGrid(surfaces, strips), m_lakes(std::move(lakes)), m_guard(guard) {}

bool CEnvEnvelopeGrid::Build(const CQM2DPoint& minimum, const CQM2DPoint& maximum, double cellSize,
                             EStore store) {
    if (!SetGeometry(minimum, maximum, cellSize, store)) {
        return false;
    }
    for (const auto& lake : m_lakes) {
        const SEnvCell cell = WorldToCell(lake->seed.x, lake->seed.y);
        lake->seedCellX = cell.x;
        lake->seedCellY = cell.y;
    }
    return true;
}

void CEnvEnvelopeGrid::Draw(bool& done) {
    CDebugTimer timer("CEnvEnvelopeGrid::Draw()");
    done = true;
    const std::vector<SEnvSurface>& surfaces = *m_surfaces;
    const std::size_t firstSurface = m_resumeSurface;
    const std::size_t firstPose = m_resumePose;
    const bool wasComplete = firstSurface >= surfaces.size();
    bool stopped = false;
    std::size_t stopSurface = 0;
    std::size_t stopPose = 0;
    for (std::size_t i = firstSurface; i < surfaces.size() && !stopped; ++i) {
        const SEnvSurface& surface = surfaces[i];
        const std::vector<SEnvPose>& poses = *surface.poses;
        for (std::size_t j = i == firstSurface ? firstPose : 0; j < poses.size(); ++j) {
            SetPose(poses[j]);
            for (const CCadEntity& entity : surface.shape->GetEntities()) {
                DrawEntity(entity);
                ++m_drawn;
            }
            DrawSweepLines(surface, j, false);
            if (!m_guard.EnvMemoryAvailable()) {
                stopped = true;
                stopSurface = i;
                stopPose = j;
                break;
            }
        }
    }
    // A refusal right after the very last pose leaves nothing to draw.
    const bool posesShort = stopped && !(stopSurface + 1 == surfaces.size() &&
                                         stopPose + 1 == surfaces[stopSurface].poses->size());
    bool progressed = false;
    bool fellBack = false;
    if (posesShort) {
        done = false;
        progressed = stopSurface != firstSurface || stopPose != firstPose;
        if (!progressed) {
            fellBack = true;
            if (!m_guard.EnvMemoryFallback()) {
                throw CEnvException("AEnvEnvelopeGrid", 208);
            }
        }
        m_resumeSurface = stopSurface;  // that pose is drawn again next round
        m_resumePose = stopPose;
    } else {
        progressed = !wasComplete;
        m_resumeSurface = surfaces.size();
        m_resumePose = 0;
    }

    for (const auto& strip : *m_strips) {
        DrawStrip(*strip);
        if (!m_guard.EnvMemoryAvailable()) {
            done = false;
            // Strips are redrawn whole every round: short strips with no pose left to draw would
            // repeat the same round for ever.
            if (!progressed && !fellBack && !m_guard.EnvMemoryFallback()) {
                throw CEnvException("AEnvEnvelopeGrid", 208);
            }
            break;
        }
    }
}

int CEnvEnvelopeGrid::FindEnvelope(std::vector<SEnvPolygon>& polygons) {
    CDebugTimer timer("CEnvEnvelopeGrid::FindEnvelope()");
    SEnvContour outer;
    bool done = false;
    do {
        ClearCells();
        DrawContour(outer);
        Draw(done);
        ++m_rounds;
        m_peakCellBytes = std::max(m_peakCellBytes, GetCellBytes());
        const SEnvCell start = FindFirstInRow(0, GetFirstRow());
        outer.clear();
        if (!start.IsNone() && !TraceContour(start, outer)) {
            return -1;
        }
        if (!done && outer.size() < 2) {
            outer.clear();  // a lone cell says nothing about the outline
        }
        if (!ProcessLakes(done, outer)) {
            return -1;
        }
    } while (!done);
    polygons.push_back(ContourToPolygon(outer));
    EmitLakes(polygons);
    return 0;
}

bool CEnvEnvelopeGrid::ProcessLakes(bool lastRound, const SEnvContour& outer) {
    for (const auto& lake : m_lakes) {
        DrawContour(lake->contour);
        // A seed covered in this grid is no hole there; tracing from it would start inside the
        // covered area (its left neighbour set) and close on a few cells round the seed.
        if (IsCellSet(lake->seedCellX, lake->seedCellY)) {
            continue;
        }
        const SEnvCell probe = FindFirstInRow(lake->seedCellX, lake->seedCellY);
        if (probe.IsNone()) {
            continue;
        }
        if (!lake->confirmed) {
            lake->confirmed = std::find(outer.begin(), outer.end(), probe) == outer.end();
        }
        if (!lake->confirmed) {
            continue;
        }
        const bool traced = lastRound ? TraceContourWithBox(probe, lake->contour, lake->box)
                                      : TraceContour(probe, lake->contour);
        if (!traced) {
            return false;
        }
    }
    return true;
}

void CEnvEnvelopeGrid::EmitLakes(std::vector<SEnvPolygon>& polygons) {
    while (!m_lakes.empty()) {
        const std::unique_ptr<SEnvLake> lake = std::move(m_lakes.back());
        m_lakes.pop_back();
        if (!lake->confirmed) {
            continue;  // never enclosed: no polygon
        }
        const bool repeated = std::any_of(m_lakes.begin(), m_lakes.end(), [&](const auto& other) {
            return other->confirmed && other->box == lake->box;
        });
        if (repeated) {
            continue;
        }
        SEnvPolygon polygon = ContourToPolygon(lake->contour);
        if (!polygon.empty()) {
            polygons.push_back(std::move(polygon));
        }
    }
}
