// Conditions as stored data: a condition (`cCond`) compares a variable or a
// status with a value, a key condition (`cKeyCondition`) is one step of a key
// sequence that starts a flow, and a condition block (`cCondList`) is the
// optional condition list of a flow command. Evaluating them is the flow
// engine's work; here they are read, upgraded and written.
#pragma once

#include <cstdint>
#include <vector>

#include "data/data_record.h"

// Comparison 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible, 7 not divisible
// (dividing by 0 counts as divisible); anything else is false.
bool CompareValues(std::int32_t variable, std::int32_t value, int comparison);

struct cCond : cDataRecord {
  // 32-bit layout: record base 36, members 33 with padding to 36.
  static constexpr int kStoredSize = 72;

  std::int8_t nKind = 0;  // 1 common var, 2 stage var, 3 own var, 4/5/6 status 1/2/3, 7 distance
  std::int8_t nOpA = 0;
  std::int8_t nOpB = 0;
  std::int8_t nOpC = 0;        // kinds 5, 6: subject (0 self, 1-4 target slots, 5 system); kind 7: other object
  std::int8_t nOpD = 0;        // kinds 5, 6: the status or state tested
  std::int16_t nVarIndex = 0;  // kinds 1-3: the variable; kind 5: the value compared with
  std::int8_t nOpE = 0;
  std::int32_t nValue = 0;  // kinds 1-4: the value compared with; kind 7: distance in half blocks
  std::int32_t nOpF = 0;
  std::int32_t nOpG = 0;
  std::int8_t nOpH = 0;
  std::int8_t nOpI = 0;
  std::int8_t nOpJ = 0;
  std::int16_t nOpK = 0;     // kind 7: the dot part of the distance (16 × value + this)
  std::int8_t nCompare = 0;  // 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible, 7 not divisible
  std::int8_t nByteL = 0;    // stored from version 43
  std::int8_t nByteM = 0;    // kind 7: the relation tested

  cCond();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;

  // Kinds 1 to 3: the variable's value against nValue by nCompare.
  // Divisibility tests the absolute value; by 0 it is "divisible".
  bool CompareValue(std::int32_t variable) const;
};

struct cKeyCondition : cDataRecord {
  static constexpr int kKeyCount = 19;  // 10 direction states, then 9 buttons
  // 32-bit layout: record base 36, key-state vector 16, members 7 with padding.
  static constexpr int kStoredSize = 60;

  std::vector<std::uint8_t> vecKeyStates;  // per key: 0 not tested, 1 pressed, 2 released
  std::int8_t bMirror = 0;                 // left and right states exchanged while the character faces left
  std::int16_t nMinFrames = 0;
  std::int16_t nMaxFrames = 0;
  std::int8_t bAnyLength = 0;  // any positive count satisfies a pressed key
  std::int8_t nMode = 0;       // 0 all tested keys match, 1 one or more, 2 exactly one

  cKeyCondition();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

struct cCondList : cDataRecord {
  // 32-bit layout: record base 36, two bytes padded to 4, condition vector 16.
  static constexpr int kStoredSize = 56;

  std::int8_t bEnabled = 0;  // 0: the command ignores its conditions
  std::int8_t nMode = 0;     // 0 all conditions must hold, 1 one or more
  std::vector<cCond> vecConds;

  cCondList();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

// An int32 count, then that many conditions read into fresh default records
// (the list is replaced). False, with the file marked broken, on a bad count.
bool LoadConds(std::vector<cCond>& list, DataFile& file);
bool LoadKeyConditions(std::vector<cKeyCondition>& list, DataFile& file);
