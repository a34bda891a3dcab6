/*
 * Numbers characters in order of appending and keeps block characters' list iterators sorted by
 * that number, so a binary search finds a place without walking the list.
 */
#include "world/chara_list.h"

#include <algorithm>
#include <iterator>

cChara& cCharaList::emplace_back() {
  cChara& c = m_List.emplace_back();
  cCharaListPlace& place = c.m_ListPlace;
  place.bListed = true;
  place.nOrder = m_nNextOrder++;
  place.self = std::prev(m_List.end());
  return c;
}

cCharaList::iterator cCharaList::erase(iterator it) {
  // Must precede the list erase: the search reads order numbers through the stored iterators,
  // which would dangle.
  if (it->m_ListPlace.bBlock) m_Blocks.erase(BlockSlotFor(it->m_ListPlace.nOrder));
  return m_List.erase(it);
}

void cCharaList::clear() {
  m_Blocks.clear();
  m_List.clear();
  m_nNextOrder = 0;
}

void cCharaList::UpdateBlockStatus(cChara& c) {
  cCharaListPlace& place = c.m_ListPlace;
  const bool block = c.m_Def.bBlockChara != 0;
  // An unchanged status stops here, so repeated calls cannot file a character twice.
  if (!place.bListed || place.bBlock == block) return;
  place.bBlock = block;
  const auto slot = BlockSlotFor(place.nOrder);
  if (block)
    m_Blocks.insert(slot, place.self);
  else
    m_Blocks.erase(slot);
}

cCharaList::iterator cCharaList::NextBlockFrom(iterator it) {
  if (it == m_List.end() || it->m_ListPlace.bBlock) return it;
  // With blocks numbered 2 and 7, starting from 4 gives 7; from 8, the end.
  const auto slot = BlockSlotFor(it->m_ListPlace.nOrder);
  return slot == m_Blocks.end() ? m_List.end() : *slot;
}

// The first index entry at or after that place in the list.
std::vector<cCharaList::iterator>::iterator cCharaList::BlockSlotFor(std::uint64_t order) {
  return std::lower_bound(m_Blocks.begin(), m_Blocks.end(), order,
                          [](iterator b, std::uint64_t o) { return b->m_ListPlace.nOrder < o; });
}
