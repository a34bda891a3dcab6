// The expression language of the code command: one statement of integer
// assignments over the statuses of the executing character, its targets
// and player 1, the common and stage variables and five game values, each
// clamped to its range when written ("my.hp = my.hp + 10",
// "tg.v1 = rand(1, 6) * 10"). Tokens are separated by spaces alone; an
// error shows a box and ends the statement, and inside a parenthesised
// group or a function argument only that part, which then counts as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FlowEngine;
class cCharaBase;
class cSystemData;
struct cCodeTerm;

struct CodeSwitches {
  // 1: a computed operation goes back into the term list before its right
  // operand, which stays, so that the next operator of a chain takes that
  // operand as its left side (10 - 3 - 2 gives 7).
  std::int32_t bKeepRightOperand = 0;
  static CodeSwitches From(const cSystemData& system);
};

// One evaluation with its error flag, which the nested groups and
// arguments share.
class cCodeEval {
 public:
  cCodeEval(FlowEngine& engine, cCharaBase& chara, const CodeSwitches& switches);

  // Runs the text for the character: 1 when it ran without error. A change
  // of the character's own HP or SP then starts its gauge.
  int ExecCode(const std::string& text);
  // Replaces the groups and function calls by their values, then
  // evaluates the statement; its value, 0 after an error.
  std::int32_t EvalCodeParen(std::string text);
  // The value of the last operation, or of the last term read when there
  // is no operator; 0 after an error.
  std::int32_t EvalCodeStatement(const std::string& statement);

  bool Failed() const { return m_bError; }

 private:
  bool CallFunction(const std::string& text, std::size_t open, const std::string& name, std::int32_t& value,
                    std::size_t& close);
  bool ReadTerm(const std::string& token, int object, std::vector<cCodeTerm>& terms);
  bool ResolveObject(int object, cCharaBase*& chara);
  std::int32_t Evaluate(std::vector<cCodeTerm>& terms, const std::string& statement);
  bool Operate(const cCodeTerm& left, int op, const cCodeTerm& right, const std::string& statement,
               std::int32_t& result);
  void AfterAssign(const cCodeTerm& left);
  std::int32_t Fail();

  FlowEngine& m_Engine;
  cCharaBase& m_Chara;
  CodeSwitches m_Switches;
  bool m_bError = false;
};

// ExecCode of a new evaluation.
int ExecCode(FlowEngine& engine, const std::string& text, cCharaBase& chara, const CodeSwitches& switches);
