// A player character: sized from the stage's player settings, moved by one
// input record, jumping under key control, with a third hit box for picking
// up items, the keys of the items it is touching, its hit-box display and
// the deferred flow changes of its own flow walk.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "data/flow_data.h"
#include "world/chara_base.h"

class cStage;

// One player's keys for the current frame. The play frame (or a test) fills
// it; a player reads it through m_pInput. Direction bits 1 left, 2 right,
// 4 up, 8 down; button bit i - 1 for button i (1..8).
struct PlayerInput {
  // Stored size in the 32-bit layout: two 16-bit words.
  static constexpr int kStoredSize = 4;
  static constexpr std::uint16_t kLeft = 1, kRight = 2, kUp = 4, kDown = 8;

  std::uint16_t nDirBits = 0;
  std::uint16_t nButtonBits = 0;

  // The pressed flag of the newest run of each run list a key condition
  // reads, as this frame's bits give it: directions 0 none, 1 left, 2 right,
  // 3 up, 4 down, 5 up-left, 6 down-left, 7 up-right, 8 down-right, 9 any;
  // buttons 0 none, 1..8 that button.
  tNewestKeyRuns NewestRuns() const;
};

// The stage's player settings this class reads, taken once per stage.
struct PlayerBoxSize {
  std::int32_t nW = 0, nH = 0;
  std::int32_t bBottom = 0;  // aligned to the cell bottom, else centred
};

struct PlayerSettings {
  PlayerBoxSize body, flyBody;  // the object rectangle
  PlayerBoxSize hit, flyHit;    // the body box
  PlayerBoxSize attack, pickup, shot;
  // Display mode and colour choice per part kind (0 object rectangle,
  // 1 body box, 2 pickup box, 3 attack box).
  std::int32_t nShow[4] = {0, 0, 0, 0};
  std::int32_t nColour[4] = {0, 0, 0, 0};

  static PlayerSettings From(const cStage& stage);
};

// One entry of the hit-box display.
struct PlayerPart {
  static constexpr int kStoredSize = 32;
  std::int32_t nKind = 0;    // 0 object rectangle, 1 body box, 2 pickup box, 3 attack box
  std::int32_t nMode = 0;    // 0 hidden, 1 filled, 2 frame only
  std::int32_t nColour = 0;  // palette number
  std::int32_t nX = 0, nY = 0, nW = 0, nH = 0;
  std::int32_t nCycle = 0;  // 0..31
  bool operator==(const PlayerPart&) const = default;
};

class cPlayer : public cCharaBase {
 public:
  const PlayerInput* m_pInput;  // never null: a record of no keys until Setup
  std::int32_t m_nJumpHold = 0;
  std::int32_t m_bMayRise = 1;
  std::int32_t m_bNoJumpFloor = 0;
  double m_dFloorAccelBase = 0;
  std::int32_t m_bJumpHandled = 0;
  std::list<std::int32_t> m_TakenItems;
  std::int32_t m_nFloorEffect = 0;  // 3 speed change, 4 carried left, 5 carried right
  double m_dFloorValue = 0;
  std::int32_t m_nFloorEffectSteps = 0;
  std::int32_t m_nBlockItemState = 0;
  cHitBox m_PickupBox;
  std::vector<PlayerPart> m_Parts;  // largest first
  std::vector<cFlowCommand> m_DeferredFlowCmds;
  std::list<cParamChange> m_ParamChanges;
  PlayerSettings m_Settings;

  cPlayer();
  // Copies carry no links (as CopyFrom).
  cPlayer(const cPlayer& other);
  cPlayer& operator=(const cPlayer& other);
  ~cPlayer() override;

  // Stage building, for each player in turn. The stage gives the player
  // settings; inputs is the world's input list (g_Input), element pad is
  // this player's. Zero giant scale in def becomes 1 first.
  void Setup(int key, cCharaData& def, double startX, double startY, cGameObj* extra, const cStage& stage,
             const std::vector<PlayerInput>& inputs);
  void SetFlying(int flying, int applyGiant);
  void GetBodySize(int& offX, int& offY, int& w, int& h) const;

  void BuildParts();
  // The player with its character effect, then its shown hit boxes.
  void DrawParts(DDSURFACEDATA& surface, int frozen);
  // The view-range mask (fixed surface 65) around the player; nothing for
  // view shape 0.
  void DrawViewMask(DDSURFACEDATA& surface);
  void UpdateScreenRect();
  void LatchLastBlock() { m_pLastBlockLatched = m_pLastBlock; }

  int MayTakeItem(int itemKey) const;
  void ForgetTakenItem(int itemKey);
  // Runs an item's command list on this player: 2 when HP reached 0,
  // else the first non-zero handler result, else 0.
  int RunItemCommands(std::vector<cFlowCommand>& commands);
  // A flow change met while player 1 walks its own flows waits here for
  // the end of the walk.
  void DeferFlowChange(const cFlowCommand& command) { m_DeferredFlowCmds.push_back(command); }

  // The flow walk; deathRun 1 steps only the flows of trigger 3.
  int RunFlowWalk(int deathRun);

  void Assign(const cGameObj& other) override;        // 1
  void ScaleRects(int scale) override;                // 3
  void UpdateHitBoxX() override;                      // 5
  void UpdateHitBoxY() override;                      // 6
  void CopyFrom(const cCharaBase& other) override;    // 13
  int ProbeMapX() override;                           // 15
  int ProbeMapY() override;                           // 16
  int StepX() override;                               // 17
  int StepY() override;                               // 18
  int RunFlows() override { return RunFlowWalk(0); }  // 19
  void Jump(cFlowCmdRun& run) override;               // 20

 private:
  void CopyPlayerMembers(const cPlayer& other);
  void SetBodyBoxFor(int source);
  cFlowRun* FlowRunOf(const cFlowCmdRun& run);
  int JumpKeyHeld(const cFlowRun* flow) const;
  void ResetJumpHold();
};

// A popup message for a picked-up item, following the player (player 1 in
// the pickup).
void ShowPopupText(const cPlayer& player, int pictureKind, int pictureNumber, int value);
