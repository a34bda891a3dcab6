// A stage character: placed in the stage or summoned, sized from the
// stage's character settings, holding at most one item, asleep until its
// wake rule lets it act.
#pragma once

#include <array>
#include <cstdint>
#include <list>

#include "world/chara_base.h"
#include "world/item.h"

class cStage;
struct DDSURFACEDATA;

// The play scene's wake-group flags.
constexpr int kWakeGroups = 60;
using tWakeGroupFlags = std::array<std::uint8_t, kWakeGroups>;

class cChara;

// Where a character stands in the world's character list, kept by
// cCharaList. A copy of a character stands nowhere; an assignment keeps the
// place of the character assigned to.
class cCharaListPlace {
 public:
  cCharaListPlace() = default;
  cCharaListPlace(const cCharaListPlace&) {}
  cCharaListPlace& operator=(const cCharaListPlace&) { return *this; }

 private:
  friend class cCharaList;
  bool bListed = false;
  bool bBlock = false;       // filed in the block index
  std::uint64_t nOrder = 0;  // grows along the list
  std::list<cChara>::iterator self;
};

class cChara : public cCharaBase {
 public:
  std::int32_t m_bInWakeRange = 0;
  std::int32_t m_nDrawCount = 0;
  cItem m_HeldItem;                   // held while its bPresent is set
  std::int32_t m_nItemIconCount = 0;  // 0..95
  std::int32_t m_bWakeIgnoreX = 0, m_bWakeIgnoreY = 0;
  std::int32_t m_bWoken = 0;
  // It acts in the current sub-step (the last appearance pass said so).
  std::int32_t m_bAwake = 0;
  cCharaListPlace m_ListPlace;

  cChara() = default;
  cChara(const cChara&) = default;
  ~cChara() override = default;

  // The stage supplies the body, hit and attack box sizes. A giant scale of
  // 0 in `def` is set to 1 there. heldItem (may be null) is copied.
  void Setup(int key, cCharaData& def, const cItem* heldItem, double startX, double startY, int clone,
             cCharaBase* parent, const cStage& stage);
  // Hides cCharaBase::PlaceAtTile: both coordinates first, then one
  // rescale and both map probes.
  void PlaceAtTile(int bx, int by);

  // 1 when in range; marks the wake group when the character wakes by group.
  int TestWakeRange(tWakeGroupFlags& groupFlags);
  // 1 when the character acts in this sub-step.
  int UpdateAwake(const tWakeGroupFlags& groupFlags);
  // One frame of the held item's icon: 1 when it is drawn (frames 64 to 95
  // of every 96); 0 and no counting while the icon is not shown at all.
  int StepHeldItemIcon();
  // Where the 16 x 16 icon goes on the screen: over the character's middle.
  void HeldItemIconAt(int& x, int& y) const;
  // One frame of the icon: counts and, in its frames, draws it
  // (world/object_draw.cpp).
  void DrawHeldItemIcon(DDSURFACEDATA& surface);
  // The flow walk; deathRun 1 only while the death is being handled.
  int RunFlowWalk(int deathRun);

  void ScaleRects(int scale) override;                   // 3
  void UpdateHitBoxX() override;                         // 5
  void UpdateHitBoxY() override;                         // 6
  cItem* GetHeldItem() override { return &m_HeldItem; }  // 14
  int ProbeMapX() override { return ClampX(2); }         // 15
  int ProbeMapY() override { return ClampY(2); }         // 16
  int StepX() override;                                  // 17
  int StepY() override;                                  // 18
  int RunFlows() override { return RunFlowWalk(0); }     // 19
  void Jump(cFlowCmdRun& run) override;                  // 20

 private:
  void SetupGeometry(int key, const cStage& stage);
  void SetupBoxes(const cStage& stage);
  void FinishPendingFlowChanges();
  int CannotJump() const;
  void StartJump(cFlowCmdRun& run, int withSound);
  int HoldsItem() const { return m_HeldItem.bPresent; }
};
