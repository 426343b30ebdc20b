// Envelopes: the outline polygon of everything a set of shapes covers at their poses, plus inner
// polygons for enclosed lakes.
//
// ComputeEnvelope draws the input into a sparse bit grid of the given cell size, traces the outer
// boundary of the set cells and appends it as the first new polygon, followed by the lake polygons
// (lake surfaces and strips, found by a lake pass on a grid of the lake cell size). Drawing watches
// the machine's free memory (CEnvMemoryGuard) and runs in rounds when memory runs short.
//
// Results are -1 on failure, never an exception: an input with no surface and no strip, nothing
// to draw (no entity and no sweep point), a coordinate that is not finite, a cell size that is not
// positive and finite, a grid past its caps (env_grid.h), memory that runs out for good, or a
// contour walk that does not close. The run report says which.
//
// Units: metres and radians. Single-threaded; each call keeps its own memory guard.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "HvsEnvelope/env_grid.h"
#include "HvsEnvelope/env_input.h"
#include "HvsEnvelope/env_memory_guard.h"
#include "geometry/block_descriptor.h"
#include "platform/memory_status/memory_status.h"

struct SEnvRunOptions {
    IMemoryStatusProbe* memoryProbe = nullptr;            // null: this machine's memory status
    CAEnvGrid::EStore store = CAEnvGrid::EStore::eTiles;  // dense bits only for comparison runs
    // The drawing asks about memory after every pose and strip; the probe is read once for this
    // many questions (and after a short answer). 1 reads it at every question.
    unsigned questionsPerMemoryReading = CEnvMemoryGuard::kQuestionsPerReading;
};

struct SEnvRunReport {
    std::string errorText;          // why the result is -1; empty otherwise
    std::size_t rounds = 0;         // drawing rounds of the envelope pass
    std::size_t peakCellBytes = 0;  // largest cell store of the envelope grid over the rounds
    std::size_t drawnElements = 0;  // element drawings of the envelope pass, all rounds
};

// The number of polygons in input.polygons afterwards, or -1.
int ComputeEnvelope(SEnvInput& input, double cellSize, double lakeCellSize);
int ComputeEnvelope(SEnvInput& input, double cellSize, double lakeCellSize, const SEnvRunOptions& options,
                    SEnvRunReport* report = nullptr);

// The outer outline of a block at one pose at the origin, its curves taken as chords within
// cellSize / 3; empty when there is none.
std::vector<CQM2DLocation> EnvelopeOfCadPath(const CBlockDescriptor& block, double cellSize);
std::vector<CQM2DLocation> EnvelopeOfCadPath(const CBlockDescriptor& block, double cellSize,
                                             const SEnvRunOptions& options, SEnvRunReport* report = nullptr);

// The box of everything the surfaces and strips draw: each shape's extents placed at every pose
// (shapes with entities only), every sweep point at every pose, both ends of every cross-section.
// Left at (DBL_MAX, DBL_MAX) / (-DBL_MAX, -DBL_MAX) when there is nothing.
void EnvBoundingBox(const std::vector<SEnvSurface>& surfaces,
                    const std::vector<std::shared_ptr<const SEnvStrip>>& strips, CQM2DPoint& minimum,
                    CQM2DPoint& maximum);
