// Small builders of the flow records the default game's generators write:
// a command of a kind with its parameter list at the kind's length, a
// wait, a held message, a key step, a database record found by name, and the database
// counts the command validators check references against while a file is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "data/command_labels.h"
#include "data/condition.h"
#include "data/database.h"
#include "data/flow_data.h"

// A command of the family (0 character, 1 item) and kind, every integer
// parameter 0.
inline cFlowCommand FlowCommandOf(int family, int kind) {
  cFlowCommand c;
  c.nFamily = static_cast<std::int8_t>(family);
  c.nKind = static_cast<std::int8_t>(kind);
  c.vecParams.assign(static_cast<std::size_t>(CommandParamCount(family, kind)), 0);
  return c;
}

// The first parameters replaced, in order.
inline cFlowCommand WithParams(cFlowCommand c, std::initializer_list<std::int32_t> params) {
  std::size_t i = 0;
  for (const std::int32_t v : params) c.vecParams.at(i++) = v;
  return c;
}

inline cFlowCommand WaitTenths(std::int16_t tenths) {
  cFlowCommand wait = FlowCommandOf(0, kCmdWait);
  wait.nDuration = tenths;
  return wait;
}

// A window at the screen centre showing `text`, its tags replaced by their
// values, that holds the game until the decide key.
inline cFlowCommand HeldMessage(const char* text) {
  cFlowCommand message = FlowCommandOf(0, kCmdMessage);
  message.strText = text;
  message.vecParams.at(6) = 0;   // ended by the key
  message.vecParams.at(8) = 1;   // holds the game
  message.vecParams.at(9) = 1;   // tags
  message.vecParams.at(14) = 1;  // window frame
  return message;
}

// The keys of one step of a key sequence, any of them pressed for any time.
inline cKeyCondition AnyPressedKeys(std::initializer_list<int> keys) {
  cKeyCondition k;
  for (const int key : keys) k.vecKeyStates[static_cast<std::size_t>(key)] = 1;
  k.bAnyLength = 1;
  k.nMode = 1;
  return k;
}

// Database record of the name, 0 (none) when there is none.
template <class T>
std::int16_t DatabaseRecordNamed(const std::vector<T>& list, std::string_view name) {
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i].strName == name) return static_cast<std::int16_t>(i);
  return 0;
}

// The database's counts and sword frames, as loading it publishes them,
// for as long as a file naming its records is written; the process's own
// settings are put back afterwards.
class ScopedFlowDataCounts {
 public:
  explicit ScopedFlowDataCounts(const cDatabase& database) : m_Saved(FlowDataEnv()) { PublishCounts(database); }
  ~ScopedFlowDataCounts() { SetFlowDataEnv(m_Saved); }
  ScopedFlowDataCounts(const ScopedFlowDataCounts&) = delete;
  ScopedFlowDataCounts& operator=(const ScopedFlowDataCounts&) = delete;

 private:
  FlowDataSettings m_Saved;
};
