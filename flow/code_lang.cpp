/*
 * Evaluates one statement of a small integer language and stores its assignments in characters,
 * variables, the stage, the save data or the world. ExecCode clears the error flag and passes the
 * text to EvalCodeParen, which replaces groups and function calls by decimal text before
 * EvalCodeStatement splits the rest into terms. Evaluate reduces these operator by operator;
 * Operate computes or stores, and AfterAssign updates what depends on the stored value. Nested
 * levels share the flag, so an error in one makes ExecCode return 0. Each word table must keep the
 * order of its enum, because a found index serves as the enum value.
 */
#include "flow/code_lang.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "data/save_data.h"
#include "data/stage.h"
#include "data/system_data.h"
#include "flow/code_text.h"
#include "flow/flow_engine.h"
#include "flow/status_ops.h"
#include "flow/width_math.h"
#include "world/chara_base.h"
#include "world/fire.h"
#include "world/player.h"
#include "world/world.h"

// The kind decides which other fields of a term mean something: Operate assigns only to variables,
// statuses and game values, and AfterAssign then relies on nStatus and pObject, or on nGameValue.
enum CodeTermKind : int { kTermConstant = 0, kTermVariable, kTermStatus, kTermGameValue, kTermOperator };

constexpr std::int32_t kCodeMin = -999999;
constexpr std::int32_t kCodeMax = 999999;

// One term of a statement. A new term is a 32-bit constant with the range
// of a variable and no object.
struct cCodeTerm {
  int nKind = kTermConstant;
  // Copied from the target when the token is read, so an assignment later in the same statement
  // does not change terms already read.
  std::int32_t nValue = 0;
  void* pTarget = nullptr;  // none for constants and results
  Width width = Width::k32;
  int nOperator = 0;
  std::int32_t nMin = kCodeMin, nMax = kCodeMax;
  int nStatus = 0;
  int nGameValue = 0;
  // Set for status terms only; AfterAssign dereferences it without a test.
  cCharaBase* pObject = nullptr;
};

namespace {

// ---- word tables ----

enum CodeOperator : int { kOpAssign = 0, kOpAdd, kOpSub, kOpMul, kOpDiv, kOpRem };
struct OperatorRow {
  std::string_view text;
  int priority;  // 0 first
};
constexpr std::array<OperatorRow, 6> kOperators{{{"=", 2}, {"+", 1}, {"-", 1}, {"*", 0}, {"/", 0}, {"%", 0}}};
// Must equal the highest priority in kOperators: Evaluate stops after this pass, and an operator
// above it would never run.
constexpr int kLastPriority = 2;

// The numbered targets must stay consecutive, since ResolveObject turns them into slots 0 to 3 by
// subtraction.
enum CodeObject : int { kObjMy = 0, kObjTg, kObjTg1, kObjTg4 = kObjTg1 + 3, kObjPl, kObjSys };
constexpr std::array<std::string_view, 8> kObjects{"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys"};

// Positions in kStatuses, named only where code needs them. A row inserted before "sight" shifts
// these values, and StatusTerm and AfterAssign would then act on the wrong status.
enum CodeStatus : int {
  kCodeVar1 = 0,  // .. kCodeVar1 + 7: character variables 1..8
  kCodeHp = 8,
  kCodeSp,
  kCodeMaxHp,
  kCodeMaxSp,
  kCodeSight = 15,
};

struct StatusRow {
  std::string_view name;
  // Has to match the real size of the field that place returns, because ReadAt and StoreAt cast
  // the untyped address by this width alone.
  Width width;
  // Bounds for assignments; a value outside them is still read as it is.
  std::int32_t lo, hi;
  void* (*place)(cCharaBase& c, int status);
};

template <class T>
void* At(T& field) {
  return &field;
}
// Statuses 0 to 7 map to elements 1 to 8, so "v1" is element 1 and element 0 is not reachable by a
// status name.
void* CharaVarAt(cCharaBase& c, int status) { return &CheckedAt(c.m_CharaVars, status - kCodeVar1 + 1); }

// The HP and SP rows' maximum is the object's own, read with the token.
const std::array<StatusRow, 22> kStatuses{{
    {"v1", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v2", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v3", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v4", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v5", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v6", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v7", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"v8", Width::k32, kCodeMin, kCodeMax, CharaVarAt},
    {"hp", Width::k32, 0, 0, [](cCharaBase& c, int) { return At(c.m_nHp); }},
    {"sp", Width::k32, 0, 0, [](cCharaBase& c, int) { return At(c.m_nSp); }},
    {"mhp", Width::k32, 1, 999999, [](cCharaBase& c, int) { return At(c.m_Def.nMaxHP); }},
    {"msp", Width::k32, 1, 999999, [](cCharaBase& c, int) { return At(c.m_Def.nMaxSP); }},
    {"cid", Width::k8, 0, 99, [](cCharaBase& c, int) { return At(c.m_Def.nCharaId); }},
    {"z", Width::k8, 0, 7, [](cCharaBase& c, int) { return At(c.m_Def.nZ); }},
    {"mark", Width::k16, 0, 119, [](cCharaBase& c, int) { return At(c.m_Def.nMark); }},
    {"sight", Width::k8, 0, 40, [](cCharaBase& c, int) { return At(c.m_Def.nViewRange); }},
    {"power", Width::k32, kCodeMin, kCodeMax, [](cCharaBase& c, int) { return At(c.m_Def.nBodyPower); }},
    {"imp", Width::k8, -20, 20, [](cCharaBase& c, int) { return At(c.m_Def.nBodyImpact); }},
    {"def", Width::k32, 0, 999999, [](cCharaBase& c, int) { return At(c.m_Def.nDefence); }},
    {"impd", Width::k8, 0, 20, [](cCharaBase& c, int) { return At(c.m_Def.nImpactResist); }},
    {"stop", Width::k16, 0, 200, [](cCharaBase& c, int) { return At(c.m_Def.nStopEase); }},
    {"getsc", Width::k32, kCodeMin, kCodeMax, [](cCharaBase& c, int) { return At(c.m_Def.nScore); }},
}};

enum CodeGameValue : int { kGameValTime = 0, kGameValScrollX, kGameValScrollY, kGameValScore, kGameValLife };
// Marker in the lives counter, far above the 99 that an assignment can store while lives are
// finite.
constexpr std::int32_t kInfiniteLives = 999999;

struct GameValueRow {
  std::string_view name;
  std::int32_t lo, hi;
  std::int32_t* (*place)(World& w);  // null where the world has no such source
};

const std::array<GameValueRow, 5> kGameValues{{
    {"time", 0, 999, [](World& w) { return &w.nTimeLeft; }},
    {"scrlx", -480, 480,
     [](World& w) { return w.m_Sources.pStage ? &w.m_Sources.pStage->nAutoScrollSpeedX : nullptr; }},
    {"scrly", -480, 480,
     [](World& w) { return w.m_Sources.pStage ? &w.m_Sources.pStage->nAutoScrollSpeedY : nullptr; }},
    {"score", 0, 999999, [](World& w) { return w.m_Sources.pSave ? &w.m_Sources.pSave->nTotalScore : nullptr; }},
    {"life", 0, 99, [](World& w) { return w.m_Sources.pSave ? &w.m_Sources.pSave->nLives : nullptr; }},
}};

struct CodeFunction {
  std::string_view name;
  std::size_t nArgs;
};
constexpr std::array<CodeFunction, 1> kFunctions{{{"rand", 2}}};

// Linear search for the exact, case-sensitive text; -1 when no row matches. Table rows are
// compared through the operators below, which are found at instantiation because they share the
// rows' namespace.
template <class Table>
int IndexOf(const Table& table, std::string_view text) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == text) return static_cast<int>(i);
  return -1;
}
bool operator==(const OperatorRow& row, std::string_view text) { return row.text == text; }
bool operator==(const StatusRow& row, std::string_view text) { return row.name == text; }
bool operator==(const GameValueRow& row, std::string_view text) { return row.name == text; }
bool operator==(const CodeFunction& row, std::string_view text) { return row.name == text; }

// ---- stored values ----

std::int32_t ReadAt(const void* target, Width width) {
  // A game value whose source is absent has no target and counts as 0.
  if (!target) return 0;
  switch (width) {
    // The signed type extends the sign, so a stored -20 in "imp" reads back as -20.
    case Width::k8: return *static_cast<const std::int8_t*>(target);
    case Width::k16: return *static_cast<const std::int16_t*>(target);
    case Width::k32: break;
  }
  return *static_cast<const std::int32_t*>(target);
}

void StoreAt(void* target, Width width, std::int32_t value) {
  if (!target) return;
  // Assigned values arrive clamped, and the ranges of the narrow rows fit their widths, so nothing
  // is cut as long as the table keeps to that.
  const std::int32_t v = TruncToWidth(value, width);
  switch (width) {
    case Width::k8: *static_cast<std::int8_t*>(target) = static_cast<std::int8_t>(v); return;
    case Width::k16: *static_cast<std::int16_t*>(target) = static_cast<std::int16_t>(v); return;
    case Width::k32: break;
  }
  *static_cast<std::int32_t*>(target) = v;
}

cCodeTerm ConstantTerm(std::int32_t value) {
  cCodeTerm t;
  t.nValue = value;
  return t;
}

cCodeTerm OperatorTerm(int op) {
  cCodeTerm t;
  t.nKind = kTermOperator;
  t.nOperator = op;
  return t;
}

// Variable numbers go through the checked accessor; a world without save
// data has no common variables, so every number is outside the list.
cCodeTerm VariableTerm(World& world, const std::string& token) {
  static std::vector<std::int32_t> noCommonVars;
  std::vector<std::int32_t>& list = token[0] == 'S'         ? world.m_StageVars
                                    : world.m_Sources.pSave ? world.m_Sources.pSave->vecCommonVars
                                                            : noCommonVars;
  cCodeTerm t;
  t.nKind = kTermVariable;
  // The digits are the index itself: "C5" is element 5. The term keeps the element's address, so
  // the list must not be resized until the statement has been evaluated.
  t.pTarget = &CheckedAt(list, AtoiSaturated(std::string_view(token).substr(1)));
  t.nValue = ReadAt(t.pTarget, Width::k32);
  return t;
}

cCodeTerm StatusTerm(cCharaBase& object, int status) {
  const StatusRow& row = kStatuses[static_cast<std::size_t>(status)];
  cCodeTerm t;
  t.nKind = kTermStatus;
  t.pTarget = row.place(object, status);
  t.width = row.width;
  t.nValue = ReadAt(t.pTarget, row.width);
  t.nMin = row.lo;
  // The 0 in the hp and sp rows would clamp every assignment to 0. With a maximum of 300, "hp =
  // 500" stores 300.
  t.nMax = status == kCodeHp ? object.m_Def.nMaxHP : status == kCodeSp ? object.m_Def.nMaxSP : row.hi;
  t.nStatus = status;
  t.pObject = &object;
  return t;
}

cCodeTerm GameValueTerm(World& world, int index) {
  const GameValueRow& row = kGameValues[static_cast<std::size_t>(index)];
  cCodeTerm t;
  t.nKind = kTermGameValue;
  t.pTarget = row.place(world);
  t.nValue = ReadAt(t.pTarget, Width::k32);
  t.nMin = row.lo;
  t.nMax = row.hi;
  t.nGameValue = index;
  // Infinite lives read 0 and can only be written back as infinite.
  if (index == kGameValLife && t.pTarget && t.nValue == kInfiniteLives) {
    // "life = life - 1" computes 0 - 1, and the one-value range turns the -1 back into 999999.
    t.nValue = 0;
    t.nMin = t.nMax = kInfiniteLives;
  }
  return t;
}

// The ')' that closes the '(' at open, npos when the text ends first.
std::size_t MatchingParen(const std::string& text, std::size_t open) {
  // Inner pairs raise and lower the depth: for "(1 + (2))" from 0, the ')' at 7 leaves depth 1 and
  // the one at 8 reaches 0.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// The function a '(' inside a token calls: the token's text up to it,
// earlier '(' left out; an earlier ')' means it calls none.
std::string FunctionName(const std::string& text, std::size_t start, std::size_t open) {
  std::string name;
  for (std::size_t i = start; i < open; ++i) {
    if (text[i] == ')') return {};
    if (text[i] != '(') name += text[i];
  }
  return name;
}

}  // namespace

CodeSwitches CodeSwitches::From(const cSystemData& system) {
  CodeSwitches s;
  s.bKeepRightOperand = system.bCompat752;
  return s;
}

cCodeEval::cCodeEval(FlowEngine& engine, cCharaBase& chara, const CodeSwitches& switches)
    : m_Engine(engine), m_Chara(chara), m_Switches(switches) {}

// Returns 0 so that a caller can set the flag and end with its value in one step. The flag stays
// set until the next ExecCode, whatever the outer levels go on to compute.
std::int32_t cCodeEval::Fail() {
  m_bError = true;
  return 0;
}

int cCodeEval::ExecCode(const std::string& text) {
  m_bError = false;
  // Taken before any group runs, so changes made inside nested parentheses count too, as does HP
  // pulled down by a lower "mhp".
  const std::int32_t hp = m_Chara.m_nHp;
  const std::int32_t sp = m_Chara.m_nSp;
  std::string t = text;
  StrSyncLength(t);
  EvalCodeParen(std::move(t));
  if (m_bError) return 0;
  // The gauge gets the signed difference: from 100 to 90 HP it is -10. A change to another
  // character's HP starts no gauge here.
  if (m_Chara.m_nHp != hp) m_Chara.StartHpGauge(WrapSub(m_Chara.m_nHp, hp));
  if (m_Chara.m_nSp != sp) m_Chara.StartSpGauge(WrapSub(m_Chara.m_nSp, sp));
  return 1;
}

// Works on its own copy, since values are written back into the text. Groups run before the
// enclosing statement reads a term: "C1 + (C1 = 5)" becomes "C1 + 5" and gives 10, because C1 is
// read after the store.
std::int32_t cCodeEval::EvalCodeParen(std::string text) {
  std::size_t start = 0;  // of the current token
  std::size_t p = 0;
  while (p < text.size()) {
    if (text[p] == ' ') {
      // Only a space moves the token's start, so it still marks the first letter of "rand" when
      // the scan reaches the '('.
      start = ++p;
      continue;
    }
    if (text[p] != '(') {
      ++p;
      continue;
    }
    std::size_t close = MatchingParen(text, p);
    if (close == std::string::npos) {
      ErrorBoxF("\")\"が見つかりません！");
      return Fail();
    }
    std::int32_t value = 0;
    if (p == start) {
      value = EvalCodeParen(text.substr(p + 1, close - p - 1));
    } else {
      // The name is the whole token so far, so a function must begin its token: "2*rand(1, 6)"
      // yields "2*rand", which is unknown, and the '(' stays in the text as an ordinary character.
      const std::string name = FunctionName(text, start, p);
      if (IndexOf(kFunctions, name) < 0) {
        ++p;
        continue;
      }
      // A failed call ends this level at once, while a failed group only contributes 0 and the
      // scan goes on.
      if (!CallFunction(text, p, name, value, close)) return 0;
    }
    // The value joins its token: the scan reads it again from the token's start.
    text.replace(start, close + 1 - start, std::to_string(value));
    // "(1)2" becomes "12" and is read as twelve. The inserted number holds no parenthesis, so each
    // replacement leaves fewer of them and the loop ends.
    p = start;
  }
  return EvalCodeStatement(text);
}

// Splits the arguments at commas outside inner parentheses and evaluates them from left to right,
// each as a statement of its own. An argument that fails still counts, with the value 0.
bool cCodeEval::CallFunction(const std::string& text, std::size_t open, const std::string& name, std::int32_t& value,
                             std::size_t& close) {
  std::vector<std::int32_t> args;
  std::size_t argStart = open + 1;
  int depth = 0;
  for (std::size_t i = open + 1;; ++i) {
    if (i >= text.size()) {
      ErrorBoxF("関数 %s で\")\"が見つかりません！", name.c_str());
      Fail();
      return false;
    }
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0 && (c == ',' || c == ')')) {
      // Empty arguments are skipped, not counted.
      if (i > argStart) args.push_back(EvalCodeParen(text.substr(argStart, i - argStart)));
      // A lone space is an argument worth 0: "rand( ,6)" has two arguments, while "rand(,6)" has
      // one and fails the count check.
      argStart = i + 1;
      if (c == ')') {
        close = i;
        break;
      }
    }
  }
  // EvalCodeParen has already found the name in this table, so the index cannot be -1.
  const CodeFunction& fn = kFunctions[static_cast<std::size_t>(IndexOf(kFunctions, name))];
  if (args.size() != fn.nArgs) {
    ErrorBoxF("関数 %s の引数が不正です！", name.c_str());
    Fail();
    return false;
  }
  value = WorldRandomRange(m_Engine.Host(), args[0], args[1]);
  return true;
}

std::int32_t cCodeEval::EvalCodeStatement(const std::string& statement) {
  std::vector<cCodeTerm> terms;
  std::string token;
  int object = kObjMy;
  bool termRead = false;  // since the statement's start or the last prefix
  // Runs one step past the end and treats it as a space, which flushes the last token.
  for (std::size_t i = 0; i <= statement.size(); ++i) {
    const char c = i < statement.size() ? statement[i] : ' ';
    if (c == ' ') {
      if (token.empty()) continue;
      if (!ReadTerm(token, object, terms)) return 0;
      token.clear();
      // A prefix holds for one token; the next one refers to the running character again.
      object = kObjMy;
      termRead = true;
    } else if (c == '.') {
      const int found = IndexOf(kObjects, token);
      if (found >= 0) {
        object = found;
      } else if (!termRead) {
        ErrorBoxF("オブジェクト \"%s.\" が認識できません！", token.c_str());
        return Fail();
      }
      // Once a term has been read, an unknown prefix is dropped and the object stays: "hp + x.sp"
      // reads the character's own sp. A second unknown prefix in the same token is an error,
      // because termRead is cleared here.
      token.clear();
      termRead = false;
    } else {
      // Operators do not separate tokens: "1+2" stays one token, which ReadTerm takes as a
      // constant.
      token += c;
    }
  }
  return Evaluate(terms, statement);
}

bool cCodeEval::ResolveObject(int object, cCharaBase*& chara) {
  World& world = m_Engine.Host();
  chara = nullptr;
  if (object == kObjMy) {
    chara = &m_Chara;
  } else if (object >= kObjTg && object <= kObjTg4) {
    // "tg" and "tg1" both name slot 1.
    const auto slot = static_cast<std::size_t>(object == kObjTg ? 0 : object - kObjTg1);
    if (slot < m_Chara.m_Targets.size()) chara = m_Chara.m_Targets[slot];
  } else if (object == kObjPl) {
    if (!world.Players.empty()) chara = &world.Hero();
  } else if (object != kObjSys) {
    ErrorBoxF("オブジェクトの設定エラー!");
    return false;
  }
  // An empty slot ends the statement without a message.
  return chara || object == kObjSys;
}

bool cCodeEval::ReadTerm(const std::string& token, int object, std::vector<cCodeTerm>& terms) {
  if (const int op = IndexOf(kOperators, token); op >= 0) {
    terms.push_back(OperatorTerm(op));
    return true;
  }
  // Resolved before the token's kind is known, so an empty target slot ends the statement even for
  // "tg4.C1", which needs no character.
  cCharaBase* chara = nullptr;
  if (!ResolveObject(object, chara)) {
    Fail();
    return false;
  }
  World& world = m_Engine.Host();
  // Tested ahead of the name tables, whose names all start in lower case. The caller skips empty
  // tokens, so there is a first character.
  if (token[0] == 'C' || token[0] == 'S') {
    terms.push_back(VariableTerm(world, token));
  } else if (const int status = IndexOf(kStatuses, token); status >= 0) {
    // "sys" has no statuses: a silent failure like an empty slot.
    if (!chara) {
      Fail();
      return false;
    }
    terms.push_back(StatusTerm(*chara, status));
  } else if (const int game = IndexOf(kGameValues, token); game >= 0) {
    terms.push_back(GameValueTerm(world, game));
  } else {
    // A word that no table knows is read as a number, without an error.
    terms.push_back(ConstantTerm(AtoiSaturated(token)));
  }
  return true;
}

std::int32_t cCodeEval::Evaluate(std::vector<cCodeTerm>& terms, const std::string& statement) {
  // Stands when there is no operator: "5 7" gives 7.
  std::int32_t result = terms.empty() ? 0 : terms.back().nValue;
  for (int priority = 0; priority <= kLastPriority; ++priority) {
    for (;;) {
      // Takes the leftmost operator of this priority, so chains run from left to right. "C1 = 2 +
      // 3 * 4" goes to "C1 = 2 + 12", then "C1 = 14", and assigns last.
      const auto it = std::find_if(terms.begin(), terms.end(), [&](const cCodeTerm& t) {
        return t.nKind == kTermOperator && kOperators[static_cast<std::size_t>(t.nOperator)].priority == priority;
      });
      if (it == terms.end()) break;
      const auto i = static_cast<std::size_t>(it - terms.begin());
      // Operators and operands that do not alternate have nothing to take.
      if (i == 0 || i + 1 >= terms.size() || terms[i - 1].nKind == kTermOperator ||
          terms[i + 1].nKind == kTermOperator) {
        ErrorBoxF("演算子のエラー（未定義？）");
        return Fail();
      }
      if (!Operate(terms[i - 1], terms[i].nOperator, terms[i + 1], statement, result)) return Fail();
      // The left term becomes a plain constant. In "C1 = C2 = 3", C1 takes C2's old value, and the
      // second '=' then finds a constant on its left and fails, unless the switch has kept C2
      // there.
      terms[i - 1] = ConstantTerm(result);
      const auto first = terms.begin() + static_cast<std::ptrdiff_t>(i);
      // Normally "10 - 3 - 2" goes to 7 - 2 and gives 5. With the switch only the operator is
      // removed, leaving 7, 3, -, 2, so the last operation is 3 - 2 and the result 1. In "C1 = 10
      // - 3 - 2" the '=' still has the 7 beside it and stores 7.
      terms.erase(first, first + (m_Switches.bKeepRightOperand ? 1 : 2));
    }
  }
  return result;
}

bool cCodeEval::Operate(const cCodeTerm& left, int op, const cCodeTerm& right, const std::string& statement,
                        std::int32_t& result) {
  const std::int32_t a = left.nValue;
  const std::int32_t b = right.nValue;
  switch (op) {
    // Arithmetic wraps at 32 bits and is not held to a range; only an assignment clamps.
    case kOpAdd: result = WrapAdd(a, b); return true;
    case kOpSub: result = WrapSub(a, b); return true;
    case kOpMul: result = WrapMul(a, b); return true;
    case kOpDiv:
    case kOpRem:
      if (b == 0) {
        ErrorBoxF("0除算が行われました！(%s)", statement.c_str());
        return false;
      }
      result = op == kOpDiv ? DivTowardZero(a, b) : RemTowardZero(a, b);
      return true;
    case kOpAssign:
      if (left.nKind != kTermVariable && left.nKind != kTermStatus && left.nKind != kTermGameValue) {
        ErrorBoxF("代入先が不正です！");
        return false;
      }
      result = b;
      // The clamped value is also the result, so "(C1 = 5000000)" counts as 999999 in the
      // enclosing statement.
      ClampValue(result, left.nMin, left.nMax);
      StoreAt(left.pTarget, left.width, result);
      // Has to follow the store, because the status cases read the new value from the character's
      // fields.
      AfterAssign(left);
      return true;
    default: DebugErrorBoxF("演算子のエラー（未定義？）"); return false;
  }
}

void cCodeEval::AfterAssign(const cCodeTerm& left) {
  World& world = m_Engine.Host();
  if (left.nKind == kTermGameValue) {
    if (left.nGameValue == kGameValScrollX) RearmScrollX(world);
    if (left.nGameValue == kGameValScrollY) RearmScrollY(world);
    return;
  }
  if (left.nKind != kTermStatus) return;
  cCharaBase& c = *left.pObject;
  switch (left.nStatus) {
    case kCodeHp:
      // Another character brought below 1 HP is swept out by the play
      // frame; the running character's own death is its flows' business.
      if (&c != &m_Chara && c.m_nHp < 1) m_Engine.RequestDeadCheck();
      break;
    // A lower maximum pulls HP down with it, but not below 1: at 80 HP, "mhp = 50" leaves 50.
    case kCodeMaxHp: ClampValue(c.m_nHp, 1, c.m_Def.nMaxHP); break;
    case kCodeMaxSp: ClampValue(c.m_nSp, 1, c.m_Def.nMaxSP); break;
    case kCodeSight:
      // The view range belongs to the player characters only.
      if (c.nCtrl == 0) {
        // m_nSight holds the range converted to dots and would keep the old distance without this.
        c.m_nSight = HblToDots(c.m_Def.nViewRange);
        if (!world.Players.empty()) world.Screens().RebuildViewMask(world.Hero());
      }
      break;
    default: break;
  }
}

int ExecCode(FlowEngine& engine, const std::string& text, cCharaBase& chara, const CodeSwitches& switches) {
  return cCodeEval(engine, chara, switches).ExecCode(text);
}
