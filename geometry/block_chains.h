// Chains of touching entities in a block: the references and links that CBlockDescriptor's chain
// operations (FindNeighbours, FindChains, CopyChain, SortChain) hand out.
//
// Entity indexes in chains are 16-bit: blocks with kMaxChainEntities entities or more are refused by
// the operations that build chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/qm_values.h"

class CCadEntity;

// Reference to an entity inside a chain (32 bits: index, then flags).
struct SChainRef {
    static constexpr std::uint16_t kReversed = 1;  // walk the entity from its end to its start point
    static constexpr std::uint16_t kExact = 2;     // its contact with the previous element is below 1e-6

    std::uint16_t index = 0;  // entity index in the block
    std::uint16_t flags = 0;  // kReversed | kExact

    bool IsReversed() const { return (flags & kReversed) != 0; }
    bool operator==(const SChainRef&) const = default;
};

using SChain = std::vector<SChainRef>;

// One neighbour found by CBlockDescriptor::FindNeighbours.
struct SChainLink {
    double distance = 0.0;  // gap between the touching ends; 0 when exact (below 1e-6)
    SChainRef ref;          // the entity asked about, reversed when the contact is at its start point
    SChainRef neighbour;    // the neighbour, reversed when the contact is at its end point
};

// The end points of one entity, taken once for the many pairs that FindChains compares.
struct SChainEnds {
    CQM2DPoint start;
    CQM2DPoint end;
};

// Results of CBlockDescriptor::SortChain.
enum ESortChainResult : int {
    eSortDone = 0,
    eSortRefused = -1,   // elements shorter than the tolerance, nothing left, or a closed outline
    eSortEndCount = -2,  // a number of chain ends other than two
};

// Blocks that are chained hold fewer entities than this (16-bit indexes, 0xFFFF kept free).
inline constexpr std::size_t kMaxChainEntities = 65535;

// Whether any chain holds a reference with that entity index.
bool IsInAnyChain(std::size_t index, const std::vector<SChain>& chains);

// CBlockDescriptor::SortChain over a list of entities, without building the sorted block: elements
// too short to keep leave `work`, the others are turned to run along the chain, and `order` gives
// their sequence. Result and report as SortChain; on other results than eSortDone `work` is spent.
int SortChainEntities(std::vector<CCadEntity>& work, std::vector<std::size_t>& order, std::uint8_t mode,
                      std::string& report, double tolerance);
