// Chains of touching entities: neighbours, open chains, and the sorting of a block into one chain.
// Neighbours and chains compare every pair of entities; sorting finds touching entities through an
// index of end points, so it grows about linearly with the entity count.
#include "geometry/block_chains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/block_descriptor.h"
#include "geometry/end_point_index.h"

namespace {

constexpr double kExactContact = 1e-6;
constexpr double kCloseEnough = 0.0001;    // FindChains takes such a neighbour at once
constexpr double kFarNeighbour = 1000.0;   // FindChains: start bound of the nearest neighbour
constexpr double kTooShortToKeep = 0.001;  // SortChain leaves such elements out
constexpr double kEndSide = -0.001;        // SortChain: a start below / left of this flips the choice

SChainRef RefOf(std::size_t index, bool reversed) {
    return SChainRef{static_cast<std::uint16_t>(index), reversed ? SChainRef::kReversed : std::uint16_t{0}};
}

// Whether a match code puts the contact at the first entity's start point / the second's end point.
bool AtFirstStart(int code) {
    return code == CCadEntity::eStartToStart || code == CCadEntity::eStartToEnd;
}
bool AtSecondEnd(int code) {
    return code == CCadEntity::eStartToEnd || code == CCadEntity::eEndToEnd;
}

// True when no end of one entity lies within the reach of an end of the other in both x and y: the
// distance of every pairing then exceeds the reach, and MatchEnds finds no match.
bool OutOfReach(const SChainEnds& a, const SChainEnds& b, double reach) {
    for (const CQM2DPoint* p : {&a.start, &a.end}) {
        for (const CQM2DPoint* q : {&b.start, &b.end}) {
            if (std::fabs(p->x - q->x) <= reach && std::fabs(p->y - q->y) <= reach) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool IsInAnyChain(std::size_t index, const std::vector<SChain>& chains) {
    return std::any_of(chains.begin(), chains.end(), [index](const SChain& chain) {
        return std::any_of(chain.begin(), chain.end(), [index](SChainRef ref) { return ref.index == index; });
    });
}

bool CBlockDescriptor::FindNeighbours(double tolerance, SChainRef ref, std::vector<SChainLink>& links) const {
    return FindNeighbours(tolerance, ref, links, nullptr);
}

bool CBlockDescriptor::FindNeighbours(double tolerance, SChainRef ref, std::vector<SChainLink>& links,
                                      const std::vector<SChainEnds>* ends) const {
    links.clear();
    if (m_entities.size() >= kMaxChainEntities || ref.index >= m_entities.size()) {
        return false;
    }
    const CCadEntity& asked = m_entities[ref.index];
    const double reach = std::max(tolerance, CCadEntity::kExactEndsDistance);
    for (std::size_t k = 0; k < m_entities.size(); ++k) {
        if (k == ref.index || (ends != nullptr && OutOfReach((*ends)[ref.index], (*ends)[k], reach))) {
            continue;
        }
        double distance = 0.0;
        const int code = asked.MatchEnds(tolerance, m_entities[k], distance);
        if (code == CCadEntity::eNoMatch) {
            continue;
        }
        SChainLink link{distance, RefOf(ref.index, AtFirstStart(code)), RefOf(k, AtSecondEnd(code))};
        if (distance < kExactContact) {
            link.distance = 0.0;
            link.ref.flags |= SChainRef::kExact;
            link.neighbour.flags |= SChainRef::kExact;
        }
        links.push_back(link);
    }
    return !links.empty();
}

int CBlockDescriptor::FindChains(double tolerance, std::vector<SChain>& chains) const {
    chains.clear();
    if (m_entities.size() >= kMaxChainEntities) {
        return -1;
    }
    std::vector<SChainEnds> ends;
    ends.reserve(m_entities.size());
    for (const CCadEntity& entity : m_entities) {
        ends.push_back(SChainEnds{entity.GetStartPoint(), entity.GetEndPoint()});
    }
    std::vector<SChainLink> links;
    links.reserve(4);  // an entity inside a chain or loop has two neighbours
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        if (IsInAnyChain(i, chains)) {
            continue;
        }
        if (!FindNeighbours(tolerance, RefOf(i, false), links, &ends)) {
            chains.push_back(SChain{RefOf(i, false)});
            continue;
        }
        if (links.size() > 1) {
            continue;  // inside a chain or on a closed loop: entered from an end, or never
        }
        // The chain grows in place, so that the test for entities already taken covers it too.
        SChain& chain = chains.emplace_back(SChain{links.front().ref, links.front().neighbour});
        while (FindNeighbours(tolerance, chain.back(), links, &ends)) {
            const SChainLink* next = nullptr;
            double nearest = kFarNeighbour;
            for (const SChainLink& link : links) {
                if (IsInAnyChain(link.neighbour.index, chains)) {
                    continue;
                }
                if (link.distance < kCloseEnough) {
                    next = &link;
                    break;
                }
                if (link.distance < nearest) {
                    nearest = link.distance;
                    next = &link;
                }
            }
            if (next == nullptr) {
                break;
            }
            chain.push_back(next->neighbour);
        }
    }
    return 0;
}

CCadEntity CBlockDescriptor::GetChainEntity(SChainRef ref) const {
    if (ref.index >= m_entities.size()) {
        return CCadEntity();
    }
    CCadEntity entity = m_entities[ref.index];
    if (ref.IsReversed()) {
        entity.Reverse();
    }
    return entity;
}

bool CBlockDescriptor::CopyChain(const SChain& chain, CBlockDescriptor& target) const {
    const bool inside = std::all_of(chain.begin(), chain.end(),
                                    [this](SChainRef ref) { return ref.index < m_entities.size(); });
    if (!inside) {
        return false;
    }
    for (SChainRef ref : chain) {
        target.AppendEntity(GetChainEntity(ref));
    }
    return true;
}

int SortChainEntities(std::vector<CCadEntity>& work, std::vector<std::size_t>& order, std::uint8_t mode,
                      std::string& report, double tolerance) {
    // 1. Elements too short to keep leave the list; elements shorter than the tolerance are reported.
    report.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < work.size(); ++i) {
        const double length = GetDistance(work[i].GetStartPoint(), work[i].GetEndPoint());
        if (length < kTooShortToKeep) {
            continue;
        }
        if (length < tolerance) {
            report += '\n';
            report += work[i].DumpText();
        }
        if (kept != i) {
            work[kept] = std::move(work[i]);
        }
        ++kept;
    }
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(kept), work.end());
    if (!report.empty()) {
        report.insert(0, "To small element(s):");
        return eSortRefused;
    }
    if (work.empty()) {
        return eSortRefused;
    }

    // The entities that may touch one entity come from an index of end points; entities outside it
    // cannot match, so the counts and the walk give what comparing every pair gives. Entities keep
    // their place in `work`; `order` holds the chain order, `position` the place of each in it.
    CEndPointIndex index;
    const bool indexed = index.Build(work, std::max(tolerance, CCadEntity::kExactEndsDistance));
    std::vector<std::size_t> candidates;
    const auto findCandidates = [&](std::size_t id) {
        if (indexed) {
            index.Candidates(work[id], id, candidates);
            return;
        }
        candidates.clear();
        for (std::size_t k = 0; k < work.size(); ++k) {
            if (k != id) {
                candidates.push_back(k);
            }
        }
    };

    // 2. Chain ends: entities touching exactly one other. A line touched at its start is turned
    //    round at once, so the following counts see its new direction.
    std::vector<std::size_t> ends;
    double distance = 0.0;
    for (std::size_t q = 0; q < work.size(); ++q) {
        int touching = 0;
        findCandidates(q);
        for (const std::size_t k : candidates) {
            const int code = work[q].MatchEnds(tolerance, work[k], distance);
            if (code == CCadEntity::eNoMatch) {
                continue;
            }
            ++touching;
            if (work[q].GetKind() == eLine && AtFirstStart(code)) {
                work[q].Reverse();
            }
        }
        if (touching == 1) {
            ends.push_back(q);
        }
    }
    if (ends.empty()) {
        return eSortRefused;  // a closed outline
    }
    if (ends.size() != 2) {
        char heading[64];
        std::snprintf(heading, sizeof heading, "SORT: Found %d end points:\n", static_cast<int>(ends.size()));
        report = heading;
        for (std::size_t end : ends) {
            report += work[end].DumpText();
            report += '\n';
        }
        return eSortEndCount;
    }

    // 3. The end to start from.
    order.resize(work.size());
    std::vector<std::size_t> position(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        order[i] = i;
        position[i] = i;
    }
    const auto swapPlaces = [&](std::size_t a, std::size_t b) {
        std::swap(order[a], order[b]);
        position[order[a]] = a;
        position[order[b]] = b;
    };
    const CQM2DPoint s0 = work[ends[0]].GetStartPoint();
    const CQM2DPoint s1 = work[ends[1]].GetStartPoint();
    const bool flag = mode == 0 ? s0.x > s1.x : s1.y > s0.y;
    const bool flip = mode == 0 ? s0.y < kEndSide : s0.x < kEndSide;
    swapPlaces(0, flag != flip ? ends[0] : ends[1]);

    // 4. Walk: the first later entity touching r moves right after it, both turned to run on.
    std::vector<std::size_t> later;
    for (std::size_t r = 0; r + 1 < work.size(); ++r) {
        CCadEntity& current = work[order[r]];
        findCandidates(order[r]);
        later.clear();
        for (const std::size_t k : candidates) {
            if (position[k] > r) {
                later.push_back(position[k]);
            }
        }
        std::sort(later.begin(), later.end());
        for (const std::size_t s : later) {
            CCadEntity& next = work[order[s]];
            const int code = current.MatchEnds(tolerance, next, distance);
            if (code == CCadEntity::eNoMatch) {
                continue;
            }
            if (AtFirstStart(code)) {
                current.Reverse();
            }
            if (AtSecondEnd(code)) {
                next.Reverse();
            }
            swapPlaces(r + 1, s);
            break;
        }
    }

    return eSortDone;
}

int CBlockDescriptor::SortChain(CBlockDescriptor& target, std::uint8_t mode, std::string& report,
                                double tolerance) const {
    std::vector<CCadEntity> work(m_entities);
    std::vector<std::size_t> order;
    const int result = SortChainEntities(work, order, mode, report, tolerance);
    if (result != eSortDone) {
        return result;
    }
    // The target gets this block's header and the sorted geometry with its pen style only.
    target.ResetToHeaderOf(*this);
    target.Reserve(work.size());
    for (const std::size_t id : order) {
        const CCadEntity& entity = work[id];
        target.AddGeometry(entity.GetGeometry(), entity.GetPenStyle(), std::string());
    }
    return eSortDone;
}

int CBlockDescriptor::SortChainInPlace(std::uint8_t mode, std::string& report, double tolerance) {
    CBlockDescriptor sorted;
    const int result = SortChain(sorted, mode, report, tolerance);
    if (result == eSortDone) {
        *this = std::move(sorted);
    }
    return result;
}

int CBlockDescriptor::SortChainInPlace(double tolerance) {
    std::string report;
    return SortChainInPlace(1, report, tolerance);
}
