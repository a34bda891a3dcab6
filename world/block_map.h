// The block map of a stage: every cell, both margins and the filler
// columns up to the row pitch included, at col + (row << pitch shift).
//
// A stage file states its size in a few bytes, so the cells are kept in
// chunks made only when a cell in them is set; every other chunk is one
// shared chunk of empty cells. A large stage with few blocks costs what its
// blocks cost, and a read is three table steps with no test for absence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/block_data.h"

// One cell of the block map: a shared, immutable block definition and the
// appearance latch. Cells that hold the same settings share one definition;
// a block change puts in a new one and never writes through the old. The
// settings every probe reads are copied into the cell beside the pointer
// (Set keeps them in step); the probes read those copies, so a probe
// touches the cell alone.
class cMapCell {
 public:
  std::shared_ptr<const cBlockData> pBlock;  // null: the empty block
  std::int16_t nGraphic = 0;
  std::int8_t nHit = 0;
  std::int8_t nPassThrough = -1;
  std::int8_t bProtected = 0;
  std::int8_t byLatch = 0;

  // The cell's definition: the empty block when none is set. A shared
  // definition keeps the column and row of the first placement that gave it.
  const cBlockData& Block() const { return pBlock ? *pBlock : EmptyBlock(); }
  bool HasConds() const { return pBlock && !pBlock->vecConds.empty(); }
  // Takes the definition (null: the empty block) with latch 0.
  void Set(std::shared_ptr<const cBlockData> block);
  // cBlockData::HitAttrFor on the cell's own settings.
  std::int8_t HitAttrFor(std::int8_t group, bool conditionsHold) const {
    if (HasConds() && !conditionsHold) return 0;
    if (group == nPassThrough) return 0;
    return nHit;
  }
  // A default block with graphic, hit and protected flag 0.
  static const cBlockData& EmptyBlock();
  // The same definition (not merely equal settings) and the same copies.
  bool operator==(const cMapCell&) const = default;
};

class cBlockMap {
 public:
  cBlockMap();
  cBlockMap(const cBlockMap&) = delete;
  cBlockMap& operator=(const cBlockMap&) = delete;
  ~cBlockMap();

  // A map of `cells` empty cells (at least 0); may throw std::bad_alloc,
  // which leaves the map empty.
  void Assign(std::int64_t cells);
  void Clear();
  std::size_t size() const { return static_cast<std::size_t>(m_nCells); }
  bool empty() const { return m_nCells == 0; }

  // A cell to read, index below size(). A cell of the shared chunk is
  // never written: the only cells written while they are read, those with
  // appearance conditions, were set through Edit.
  cMapCell& operator[](std::int64_t index) { return Slot(index); }
  const cMapCell& operator[](std::int64_t index) const { return Slot(index); }
  // A cell to write, index below size(): its chunk is made when it is the
  // shared one. May throw std::bad_alloc.
  cMapCell& Edit(std::int64_t index);

  // A cell of the shared empty chunk: one that is not a cell's own.
  bool IsShared(const cMapCell& cell) const {
    const cMapCell* first = m_pEmptyChunk->data();
    return std::less_equal<>{}(first, &cell) && std::less<>{}(&cell, first + m_pEmptyChunk->size());
  }

  // Every cell in index order.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (std::int64_t i = 0; i < m_nCells; ++i) fn(Slot(i));
  }
  // The chunks made so far (the shared one not counted).
  std::size_t ChunksMade() const { return m_Chunks.size(); }

  static constexpr int kChunkShift = 8;  // cells per chunk
  static constexpr int kTableShift = 8;  // chunks per table

 private:
  using Chunk = std::array<cMapCell, std::size_t{1} << kChunkShift>;
  using Table = std::array<Chunk*, std::size_t{1} << kTableShift>;
  static constexpr std::int64_t kCellMask = (std::int64_t{1} << kChunkShift) - 1;
  static constexpr std::int64_t kChunkMask = (std::int64_t{1} << kTableShift) - 1;

  cMapCell& Slot(std::int64_t index) const {
    const Table& table = *m_Tables[static_cast<std::size_t>(index >> (kChunkShift + kTableShift))];
    Chunk& chunk = *table[static_cast<std::size_t>((index >> kChunkShift) & kChunkMask)];
    return chunk[static_cast<std::size_t>(index & kCellMask)];
  }

  std::int64_t m_nCells = 0;
  std::vector<Table*> m_Tables;  // by index >> (kChunkShift + kTableShift)
  std::unique_ptr<Chunk> m_pEmptyChunk;
  std::unique_ptr<Table> m_pEmptyTable;  // every entry the empty chunk
  std::vector<std::unique_ptr<Table>> m_OwnTables;
  std::vector<std::unique_ptr<Chunk>> m_Chunks;
};
