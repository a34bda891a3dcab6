// The world's stage characters in list order, with the block characters
// among them indexed in the same order: the passes and probes that only
// want block characters (a few on most stages) walk the index instead of
// every character. The index follows the list through every append,
// erase and clear; a change of a listed character's block status
// (m_Def.bBlockChara) is filed with UpdateBlockStatus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "world/chara.h"

class cCharaList {
 public:
  using iterator = std::list<cChara>::iterator;
  using const_iterator = std::list<cChara>::const_iterator;

  cCharaList() = default;
  cCharaList(const cCharaList&) = delete;
  cCharaList& operator=(const cCharaList&) = delete;

  iterator begin() { return m_List.begin(); }
  iterator end() { return m_List.end(); }
  const_iterator begin() const { return m_List.begin(); }
  const_iterator end() const { return m_List.end(); }
  std::size_t size() const { return m_List.size(); }
  bool empty() const { return m_List.empty(); }
  cChara& front() { return m_List.front(); }
  cChara& back() { return m_List.back(); }
  const cChara& front() const { return m_List.front(); }
  const cChara& back() const { return m_List.back(); }

  // A new character at the end; it is filed as a block character once its
  // definition says so and UpdateBlockStatus is called.
  cChara& emplace_back();
  void pop_back() { erase(std::prev(m_List.end())); }
  iterator erase(iterator it);
  void clear();

  // Files a listed character into or out of the block index by its
  // m_Def.bBlockChara; a character of no list is left alone.
  void UpdateBlockStatus(cChara& c);
  // The block characters, in list order.
  const std::vector<iterator>& BlockCharas() const { return m_Blocks; }
  // The first block character at it or after it; end() when none.
  iterator NextBlockFrom(iterator it);

 private:
  std::list<cChara> m_List;
  std::vector<iterator> m_Blocks;
  std::uint64_t m_nNextOrder = 0;

  std::vector<iterator>::iterator BlockSlotFor(std::uint64_t order);
};
