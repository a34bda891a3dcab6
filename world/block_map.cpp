/*
 * Assign points every table slot at shared empty storage, and Edit swaps in an owned table, then
 * an owned chunk, on the first write there. Clear keeps the shared pair, so the map can be
 * assigned again.
 */
#include "world/block_map.h"

#include <utility>

#include "world/scroll_axis.h"

const cBlockData& cMapCell::EmptyBlock() {
  static const cBlockData empty = [] {
    cBlockData block;
    block.nGraphic = 0;
    block.nHit = 0;
    block.bProtected = 0;
    return block;
  }();
  return empty;
}

// Reading back through Block() gives a null definition the empty block's settings while pBlock
// stays null.
void cMapCell::Set(std::shared_ptr<const cBlockData> block) {
  pBlock = std::move(block);
  const cBlockData& b = Block();
  nGraphic = b.nGraphic;
  nHit = b.nHit;
  nPassThrough = b.nPassThrough;
  bProtected = b.bProtected;
  byLatch = 0;
}

cBlockMap::cBlockMap() : m_pEmptyChunk(std::make_unique<Chunk>()), m_pEmptyTable(std::make_unique<Table>()) {
  m_pEmptyTable->fill(m_pEmptyChunk.get());
}

cBlockMap::~cBlockMap() = default;

void cBlockMap::Assign(std::int64_t cells) {
  Clear();
  if (cells <= 0) return;
  constexpr std::int64_t kTableCells = std::int64_t{1} << (kChunkShift + kTableShift);
  // Rounded up to whole tables of 65,536 cells, so 70,000 cells take two. The count is set
  // afterwards, so a throw here leaves it 0.
  m_Tables.assign(static_cast<std::size_t>((cells + kTableCells - 1) / kTableCells), m_pEmptyTable.get());
  m_nCells = cells;
}

void cBlockMap::Clear() {
  m_nCells = 0;
  VectorFree(m_Tables);
  VectorFree(m_OwnTables);
  VectorFree(m_Chunks);
}

// Index 70,000 leads to table 1, chunk 17, cell 112.
cMapCell& cBlockMap::Edit(std::int64_t index) {
  Table*& table = m_Tables[static_cast<std::size_t>(index >> (kChunkShift + kTableShift))];
  if (table == m_pEmptyTable.get()) {
    // The owner list takes the table before the slot does, so a failed allocation leaves the slot
    // on the shared one.
    m_OwnTables.push_back(std::make_unique<Table>(*m_pEmptyTable));
    table = m_OwnTables.back().get();
  }
  Chunk*& chunk = (*table)[static_cast<std::size_t>((index >> kChunkShift) & kChunkMask)];
  if (chunk == m_pEmptyChunk.get()) {
    m_Chunks.push_back(std::make_unique<Chunk>());
    chunk = m_Chunks.back().get();
  }
  return (*chunk)[static_cast<std::size_t>(index & kCellMask)];
}
