#include "data/condition.h"

#include <cstdlib>

namespace {

// Old layouts stored two int16 values where later ones keep the operands;
// they are read into the discard word and dropped.
std::int16_t* DiscardShort() { return reinterpret_cast<std::int16_t*>(&g_nDiscard); }

void Add(std::int8_t& b, int n) { b = static_cast<std::int8_t>(b + n); }

// Kind 4 compares two operands; their status numbers moved when statuses
// were inserted at `from`.
void ShiftStatusOperands(cCond& c, int from) {
  if (c.nOpA == 0 && c.nOpC != 2 && c.nOpD >= from) Add(c.nOpD, 1);
  if (c.nOpE == 2 && c.nOpH != 2 && c.nOpI >= from) Add(c.nOpI, 1);
}

struct CondUpgrade {
  std::int32_t below;  // applies to files older than this
  void (*apply)(cCond&);
};

// In this order: each step sees the previous one's result.
// clang-format off
constexpr CondUpgrade kCondUpgrades[] = {
    {160, [](cCond& c) { if (c.nKind >= 5) Add(c.nKind, 2); }},
    {161, [](cCond& c) { if (c.nKind == 6 && c.nOpD == 2) c.nCompare ^= 1; }},
    {168, [](cCond& c) { if (c.nKind == 4) ShiftStatusOperands(c, 10); }},
    {203, [](cCond& c) { if (c.nKind == 4) ShiftStatusOperands(c, 5); }},
    {210, [](cCond& c) { if (c.nKind == 5 && c.nOpC != 2 && c.nOpD >= 6) Add(c.nOpD, 1); }},
    {657, [](cCond& c) { if (c.nKind == 7) c.nOpC = 0; }},
    {745, [](cCond& c) { if (c.nKind == 7) c.nOpA = 0; }},
    {746, [](cCond& c) { if (c.nKind == 7) { c.nOpE = 1; c.nOpH = 1; } }},
    {767, [](cCond& c) {
       if (c.nKind != 4 && c.nKind != 5) return;
       if (c.nOpC >= 2) Add(c.nOpC, 3);
       if (c.nOpH >= 2) Add(c.nOpH, 3);
     }},
};
// clang-format on

template <class T>
bool LoadFresh(std::vector<T>& list, DataFile& file) {
  // Replaced, not read over: members an old file lacks keep their defaults.
  list.clear();
  return ReadRecordList(list, file);
}

}  // namespace

cCond::cCond() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cCond::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddByte(&nKind);
  AddInt(&nValue);
  if (version >= 110) {
    AddInt(&nOpF);
    AddInt(&nOpG);
    AddByte(&nOpC);
    AddByte(&nOpD);
    AddByte(&nOpA);
    AddByte(&nOpB);
    AddShort(&nVarIndex);
    AddByte(&nOpE);
    AddByte(&nOpH);
    AddByte(&nOpI);
    AddByte(&nOpJ);
    AddShort(&nOpK);
  } else {
    AddShort(DiscardShort());
    AddShort(DiscardShort());
  }
  AddByte(&nCompare);
  if (version >= 43) AddByte(&nByteL);
  AddByte(&nByteM);
}

void cCond::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  for (const CondUpgrade& step : kCondUpgrades)
    if (file.Version() < step.below) step.apply(*this);
}

bool CompareValues(std::int32_t variable, std::int32_t value, int comparison) {
  // Wide enough that the absolute value of the smallest int32 exists.
  const std::int64_t a = variable;
  const std::int64_t b = value;
  switch (comparison) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a >= b;
    case 3: return a <= b;
    case 4: return a > b;
    case 5: return a < b;
    case 6: return b == 0 || std::llabs(a) % std::llabs(b) == 0;
    case 7: return b != 0 && std::llabs(a) % std::llabs(b) != 0;
    default: return false;
  }
}

bool cCond::CompareValue(std::int32_t variable) const { return CompareValues(variable, nValue, nCompare); }

cKeyCondition::cKeyCondition() {
  UseLayout(g_nDataVersion);
  Clear();
  vecKeyStates.assign(kKeyCount, 0);
}

void cKeyCondition::RegisterFields(std::int32_t) {
  ClearLayout();
  AddByte(&bMirror);
  AddShort(&nMinFrames);
  AddShort(&nMaxFrames);
  AddByte(&bAnyLength);
  AddByte(&nMode);
}

void cKeyCondition::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Kept at the stored length: only new key conditions get all 19 keys.
  ReadByteList(vecKeyStates, file);
}

void cKeyCondition::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteByteList(vecKeyStates, file);
}

cCondList::cCondList() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cCondList::RegisterFields(std::int32_t) {
  ClearLayout();
  AddByte(&bEnabled);
  AddByte(&nMode);
}

void cCondList::Read(DataFile& file) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  // Blocks of 765 and older stored no list.
  if (file.Version() > 765) LoadConds(vecConds, file);
}

void cCondList::Write(DataFile& file) {
  cDataRecord::Write(file);
  WriteRecordList(vecConds, file);
}

bool LoadConds(std::vector<cCond>& list, DataFile& file) { return LoadFresh(list, file); }

bool LoadKeyConditions(std::vector<cKeyCondition>& list, DataFile& file) { return LoadFresh(list, file); }
