// Parameter changes: an アレンジ command queues changes of one numeric
// parameter of a command kind, and the next command that starts applies
// those aimed at its kind to its own stored record (the character's copy of
// its flows, or the item's copy of its command list), so the new value
// stays for every later run. The schema names, per command kind in the
// character numbering, the parameters a change can address and the range
// that clamps the result.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/command_labels.h"

class World;
class cCharaBase;
class cFlowCommand;
class cPlayer;
struct cFlowRun;
struct cParamChange;

struct cParamDesc {
  const char* label;  // the editor's name of the parameter
  std::int32_t min;
  std::int32_t max;
};

// kCharaCmdKinds lists indexed by character command kind; an item command
// of item kind k (2..24) is kind k + 15. Kinds without parameters have
// empty lists.
using cParamSchema = std::vector<std::vector<cParamDesc>>;

// A fresh copy of the schema.
cParamSchema BuildParamSchema();
// Built before main from constant tables, so it is ready before any project
// data is read; never changed.
extern const cParamSchema g_ParamSchema;

// Per kind, the accessors of the schema's parameters: a getter gives the
// field widened to 32 bits with sign, a setter stores the value truncated
// to the field's width. Both give false and do nothing for an index
// outside the kind's list or a field whose parameter block the command
// lacks. Kinds 3, 4 and 7 have accessors that address nothing; other kinds
// without parameters have none (null).
using ParamGetter = bool (*)(std::int32_t& value, int index, const cFlowCommand& command);
using ParamSetter = bool (*)(std::int32_t value, int index, cFlowCommand& command);
extern const std::array<ParamGetter, kCharaCmdKinds> g_ParamGetTable;
extern const std::array<ParamSetter, kCharaCmdKinds> g_ParamSetTable;

// One change on the command, the operand read from the variables of the
// world and of chara (the character running the command). A change for
// another kind, an index outside the schema, an operand source other than
// 0..2, a missing block or an operand naming no variable writes nothing.
void ApplyParamChange(World& world, cFlowCommand& command, const cParamChange& change, cCharaBase& chara);
// Every pending change of the flow run, front to back; the caller empties
// the list afterwards.
void ApplyFlowParamChanges(World& world, cFlowCommand& command, cCharaBase& chara, cFlowRun& run);
// The same over the player's pending item changes.
void ApplyItemParamChanges(World& world, cFlowCommand& command, cPlayer& player);
