// CSODefObjectFilter: selects object headers by their flag word and by group and link ids.
//
// Clauses are built through a template header: BeginClause returns it, the caller sets bits in its
// Flags (the wanted values) and PendingMask (marks that the clause has content), EndClause folds
// them into the clause. A clause with operator
//   0 holds when (F & M) == (V & M)      1 when (F & M & V) != 0
//   2 holds when (F & M) != (V & M)      3 when (F & M & V) == 0
// and clauses fold from the first, each joined by OR when its OrJoin is set, else by AND.
#pragma once

#include <cstdint>
#include <vector>

#include "vehicles/library/object_info.h"

class CSODefObjectFilter {
public:
    enum EMode { kNoClause = 0, kClauseOpen = 1, kSecondGroup = 2, kFinished = 3 };

    struct SClause {
        std::uint64_t Values = 0;  // wanted bit values
        std::uint64_t Mask = 0;    // bits the clause looks at
        int Operator = 0;          // 0 to 3, see above
        bool OrJoin = false;       // joined to the clauses before it by OR instead of AND
        bool operator==(const SClause&) const = default;
    };

    CSODefObjectFilter() = default;

    CSODefObjectInfo& BeginClause(int normalOperator, int secondGroupOperator);
    void EndClause();
    void BeginSecondGroup();
    void Finish() { m_mode = kFinished; }

    bool MatchFlags(std::uint64_t flags) const;
    bool Match(const CSODefObjectInfo& header) const;

    CSODefObjectInfo& Template() { return m_template; }
    const std::vector<SClause>& Clauses() const { return m_clauses; }
    // Both select the same headers: the same clauses, and the same template ids.
    bool operator==(const CSODefObjectFilter& other) const;

private:
    bool FoldClauses(std::uint64_t flags) const;

    int m_mode = kNoClause;
    CSODefObjectInfo m_template;  // Flags, PendingMask, LinkIds and GroupIds are used
    std::vector<SClause> m_clauses;
};
