// Flows and flow commands as stored data. A flow (`cFlow`) is started by a
// trigger when its conditions hold and then runs its commands
// (`cFlowCommand`) in turn; an item's pick-up commands are the same record
// type. Here they are read (with the upgrades of every older layout),
// repaired and written; running them is the flow engine's work.
//
// A flow in a file: the record part, then conditions, key conditions and
// commands, each an int32 count and the records. A command: the record
// part, the movement flag and block, the shot flag and block, the condition
// flag and block (from 764), the sub-flows (int32 count + flows) and the
// parameters (int32 count + int32 values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/block_data.h"
#include "data/command_params.h"
#include "data/condition.h"
#include "data/data_record.h"
#include "data/param_blocks.h"

class cFlow;

// Deeper nesting of sub-flows than this fails the load: a crafted file
// could otherwise recurse until the stack runs out.
constexpr int kMaxFlowNesting = 32;

class cFlowCommand : public cDataRecord {
 public:
  // Stored size in the 32-bit layout: record base 36, family and kind 4,
  // parameter vector 16, text 28, three shared blocks 3 × 8, the six
  // small fields 16, sub-flow vector 16.
  static constexpr int kStoredSize = 140;

  std::int8_t nFamily = 0;  // 0 character command, 1 item command
  std::int8_t nKind = 0;    // in the family's numbering (flow/command_labels.h)
  std::vector<std::int32_t> vecParams;
  std::string strText;  // the code of コードの実行
  std::shared_ptr<cEdMove> pMove;
  std::shared_ptr<cEdShot> pShot;
  std::int16_t nDuration = 0;     // 1/10 s
  std::int16_t nDurationAdd = 0;  // per clone index
  std::int8_t bParallel = 0;      // the flow goes on without waiting
  std::int16_t nSound = 0;        // sound-effect database index, 0 none
  std::int8_t nSoundMode = 1;     // 0 always, otherwise only while on screen
  std::shared_ptr<cCondList> pConds;
  std::int16_t nAnime = 0;  // animation database index, 0 none
  std::vector<cFlow> vecSubFlows;

  cFlowCommand();
  ~cFlowCommand() override;
  // A copy gets blocks of its own: two commands never share one.
  cFlowCommand(const cFlowCommand& source);
  cFlowCommand& operator=(const cFlowCommand& source);
  cFlowCommand(cFlowCommand&& source) noexcept;
  cFlowCommand& operator=(cFlowCommand&& source) noexcept;

  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
  // depth: how many sub-flow levels enclose the flow holding this command.
  void ReadNested(DataFile& file, int depth);

  void Validate();
  void ValidateRefs(const DefContext& ctx);

  // The kind in the character numbering (item kind + 15); -1 for item
  // kinds 0 and 1 and for an unknown family.
  std::int32_t CharaKind() const;
  // Integer parameter i through the checked access.
  std::int32_t Param(int i) const;
};

class cFlow : public cDataRecord {
 public:
  // Stored size in the 32-bit layout: record base 36, memo 28, ten bytes
  // padded to 12, three list vectors 3 × 16.
  static constexpr int kStoredSize = 124;

  std::string strMemo;        // from 676; emptied after every read
  std::int8_t nFlowId = 0;    // 0 none
  std::int8_t nGroup = 0;     // 0 none
  std::int8_t bPurge = 0;     // removed after loading outside the editor
  std::int8_t nCondMode = 0;  // 0 all conditions, 1 one or more
  std::int8_t bCondOnce = 0;  // once held, the conditions count as holding
  std::int8_t nTrigger = 0;
  std::int8_t bRetarget = 0;    // from 762
  std::int8_t nTargetSlot = 0;  // from 767
  std::int8_t nKeySlack = 3;    // frames allowed between key steps
  std::int8_t bKeyLevel = 0;    // 1 tested as a level, 0 on a rising edge
  std::vector<cCond> vecConds;
  std::vector<cKeyCondition> vecKeyConds;
  std::vector<cFlowCommand> vecCommands;

  cFlow();
  cFlow(const cFlow&) = default;
  cFlow& operator=(const cFlow&) = default;
  cFlow(cFlow&& source) noexcept;
  cFlow& operator=(cFlow&& source) noexcept;

  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
  // depth: 0 for a flow of a definition, one more per enclosing command.
  void ReadNested(DataFile& file, int depth);

  void Validate();
  void ValidateRefs(const DefContext& ctx);
};

// An int32 count, then that many records read into fresh default ones (the
// list is replaced). False, with the file marked broken, on a bad count, a
// broken record or nesting beyond kMaxFlowNesting.
bool LoadFlows(std::vector<cFlow>& list, DataFile& file, int depth = 0);
bool LoadCommands(std::vector<cFlowCommand>& list, DataFile& file, int depth = 0);

// Drops every flow with a purge mark, keeping the order of the others.
void PurgeMarkedFlows(std::vector<cFlow>& list);
// True unless the program was started by the editor or the system data
// keeps marked flows: the readers then call PurgeMarkedFlows.
bool PurgeMarkedFlowsOnLoad();

// What command validation needs from the databases and the system data.
// They set it when they have loaded, before any flow is read (and it is only
// read afterwards); until then it describes a new project's databases.
struct FlowDataSettings {
  std::int32_t nAnimeSets = 1;
  std::int32_t nAnimes = 2;
  std::int32_t nEffects = 2;
  std::int32_t nCharaEffects = 2;
  std::int32_t nScrEffects = 2;
  std::int32_t nPictures = 2;
  std::int32_t nSounds = 2;
  std::int32_t nBgms = 2;
  std::int32_t nCharaBitmaps = 2;
  // Per sword type, the durations of its frames (1/10 s).
  std::vector<std::vector<std::int32_t>> vecSwordFrames{{1}};
  std::int32_t bKeepMarkedFlows = 0;
};

const FlowDataSettings& FlowDataEnv();
void SetFlowDataEnv(const FlowDataSettings& env);
