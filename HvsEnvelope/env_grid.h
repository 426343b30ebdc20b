// CAEnvGrid: the sparse bit grid the envelope computation draws into.
//
// Cells are addressed by unsigned (x, y) in [0, width) x [0, height). They are stored in tiles of
// 32 x 32 cells, allocated only where a cell is set: the tile of cell (x, y) has table index
// (x / 32) * tileRows + (y / 32), and inside the tile cell (x, y) is bit (y % 32) of word (x % 32).
// Tiles come from pools of 100 tiles whose capacity is reserved up front, so a tile never moves once
// handed out and the tile table can hold plain pointers.
//
// A grid can instead keep its cells in one dense bit array of width x height bits. The stepping and
// tracing code is the same; only the store differs. Comparison runs use it to measure what the
// tiles save.
//
// Size caps (Resize refuses beyond them): 2^30 cells a side, 2^24 entries in the tile table, 2^33
// bits in a dense array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A cell position; (-1, -1) stands for "none".
struct SEnvCell {
    int x = -1;
    int y = -1;

    bool operator==(const SEnvCell&) const = default;
    bool IsNone() const { return x == -1 && y == -1; }
};

class CAEnvGrid {
public:
    static constexpr int kTileCells = 32;
    static constexpr std::size_t kPoolTiles = 100;
    static constexpr std::uint32_t kMaxSide = 1u << 30;
    static constexpr std::uint64_t kMaxTableEntries = 1u << 24;
    static constexpr std::uint64_t kMaxDenseBits = 1ull << 33;

    enum class EStore { eTiles, eDenseBits };
    using STile = std::array<std::uint32_t, kTileCells>;  // word = column x % 32, bit = row y % 32

    CAEnvGrid() = default;  // 0 x 0 cells
    CAEnvGrid(const CAEnvGrid&) = delete;
    CAEnvGrid& operator=(const CAEnvGrid&) = delete;
    virtual ~CAEnvGrid() = default;

    // Sizes the grid and clears it. False, with the grid left at 0 x 0, when a cap is passed.
    bool Resize(std::uint32_t width, std::uint32_t height, EStore store = EStore::eTiles);

    // Sets one cell; cells off the grid (negative values included) are dropped without allocating.
    virtual void SetCell(int x, int y);
    bool IsCellSet(int x, int y) const;
    // Drops every tile and pool (or zeroes the dense array); size and table length stay.
    void ClearCells();
    // The first set cell (i, y) with i >= max(x, 0); none when there is none or y is off the grid.
    SEnvCell FindFirstInRow(int x, int y) const;

    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    // The y of the first cell set since the last clear; -1 when none.
    int GetFirstRow() const { return m_firstRow; }
    // Bytes held for cells: tile table plus reserved pools, or the dense array.
    std::size_t GetCellBytes() const;
    // The tile holding cell (x, y); null when it does not exist (or the store is dense).
    const STile* GetTile(int x, int y) const;

private:
    friend struct SEnvGridPeer;  // the tests' view (HvsEnvelope/testing/peers.h)
    bool IsOnGrid(int x, int y) const {
        return static_cast<std::uint32_t>(x) < m_width && static_cast<std::uint32_t>(y) < m_height;
    }
    std::size_t TileIndex(std::uint32_t x, std::uint32_t y) const {
        return static_cast<std::size_t>(x / kTileCells) * m_tileRows + y / kTileCells;
    }
    STile* NewTile();

    std::uint32_t m_width = 0;      // cells along x
    std::uint32_t m_height = 0;     // cells along y
    std::size_t m_tileColumns = 0;  // width / 32 + 1
    std::size_t m_tileRows = 0;     // height / 32 + 1
    int m_firstRow = -1;            // y of the first cell set since the last clear
    EStore m_store = EStore::eTiles;
    std::vector<STile*> m_tiles;                               // tile table; null where no tile exists
    std::vector<std::unique_ptr<std::vector<STile>>> m_pools;  // each reserved for kPoolTiles tiles
    std::vector<std::uint64_t> m_dense;                        // dense store: bit y * width + x
};
