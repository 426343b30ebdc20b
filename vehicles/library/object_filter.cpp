#include "vehicles/library/object_filter.h"

#include <algorithm>

CSODefObjectInfo& CSODefObjectFilter::BeginClause(int normalOperator, int secondGroupOperator) {
    if (m_clauses.empty() || m_clauses.back().Mask != 0) {
        m_clauses.push_back(SClause{});
    }
    SClause& clause = m_clauses.back();
    clause.Values = 0;
    clause.Mask = 0;
    clause.Operator = m_mode == kSecondGroup ? secondGroupOperator : normalOperator;
    clause.OrJoin = false;
    m_template.Flags = 0;
    m_template.PendingMask = 0;
    m_mode = kClauseOpen;
    return m_template;
}

void CSODefObjectFilter::EndClause() {
    if (m_mode == kNoClause || m_mode == kFinished) {
        return;
    }
    if (m_template.PendingMask == 0) {
        if (!m_clauses.empty()) {
            m_clauses.pop_back();
        }
    } else if (!m_clauses.empty()) {
        m_clauses.back().Values |= m_template.Flags;
        m_clauses.back().Mask |= m_template.Flags;
    }
    m_mode = kNoClause;
    m_template.Flags = 0;
    m_template.PendingMask = 0;
}

void CSODefObjectFilter::BeginSecondGroup() {
    EndClause();
    m_mode = kSecondGroup;
}

namespace {

bool ClauseHolds(const CSODefObjectFilter::SClause& c, std::uint64_t flags) {
    switch (c.Operator) {
        case 0:
            return (flags & c.Mask) == (c.Values & c.Mask);
        case 1:
            return (flags & c.Mask & c.Values) != 0;
        case 2:
            return (flags & c.Mask) != (c.Values & c.Mask);
        case 3:
            return (flags & c.Mask & c.Values) == 0;
        default:
            return false;
    }
}

}  // namespace

bool CSODefObjectFilter::FoldClauses(std::uint64_t flags) const {
    bool value = ClauseHolds(m_clauses.front(), flags);
    for (std::size_t i = 1; i < m_clauses.size(); ++i) {
        const bool holds = ClauseHolds(m_clauses[i], flags);
        value = m_clauses[i].OrJoin ? (value || holds) : (value && holds);
    }
    return value;
}

bool CSODefObjectFilter::MatchFlags(std::uint64_t flags) const {
    return m_clauses.empty() || FoldClauses(flags);
}

bool CSODefObjectFilter::operator==(const CSODefObjectFilter& other) const {
    // What Match reads, and nothing of the clause being built.
    return m_clauses == other.m_clauses && m_template.LinkIds == other.m_template.LinkIds &&
           m_template.GroupIds == other.m_template.GroupIds;
}

bool CSODefObjectFilter::Match(const CSODefObjectInfo& header) const {
    const std::vector<std::uint32_t>& links = m_template.LinkIds;
    if (m_clauses.empty() && links.empty()) {
        return true;
    }
    if (!m_clauses.empty() && !FoldClauses(header.Flags)) {
        return false;
    }
    const std::vector<std::uint32_t>& groups = m_template.GroupIds;
    if (!groups.empty() && std::find(groups.begin(), groups.end(), header.GroupId) == groups.end()) {
        return false;
    }
    if (links.empty()) {
        return true;
    }
    if (links.front() == 0) {
        return header.LinkIds.empty();
    }
    if (header.LinkIds.empty()) {
        return true;
    }
    return std::any_of(links.begin(), links.end(), [&](std::uint32_t id) {
        return std::find(header.LinkIds.begin(), header.LinkIds.end(), id) != header.LinkIds.end();
    });
}
