// What the world asks of its neighbours: the flow engine, the screens and
// the sound. The world is pure simulation; every such request goes through
// one of these narrow interfaces. The bodies here are the do-nothing
// defaults a world uses until the real subsystem is attached.
#pragma once

class cCharaBase;
class cGameObj;
class cFlowCommand;
class cMapCell;
class cStage;
class cPlayer;
class cChara;
class cItem;
struct cDblRect;
struct cFlowRun;

// Trigger kinds the world fires (the flow engine's numbering).
enum eFlowTrigger {
  kTrigAlways = 0,
  kTrigDamaged = 1,
  kTrigImpacted = 2,
  kTrigDied = 3,
  kTrigHitChara = 4,
  kTrigHitBlockChara = 5,
  kTrigOnBlockChara = 6,
  kTrigHitShot = 7,
  kTrigHitItem = 8,
  kTrigHitBlock = 9,
  kTrigBlockSide = 10,
  kTrigBlockLeft = 11,
  kTrigBlockRight = 12,
  kTrigBlockVertical = 13,
  kTrigBlockTop = 14,
  kTrigBlockBottom = 15,
  kTrigRiddenByHero = 16,
  kTrigRiddenByChara = 17,
  kTrigAttackDamaged = 18,
  kTrigAttackImpacted = 19,
  kTrigAttackHit = 20,
  kTrigStageStart = 21,
};

class IFlowEngine {
 public:
  virtual ~IFlowEngine() = default;
  // Starts the character's idle flows of that trigger (each at most once a
  // frame); value > 0 also asks for that flow ID.
  virtual void FireFlowsByTrigger(cCharaBase& /*chara*/, int /*trigger*/, cGameObj* /*other*/, int /*value*/) {}
  // One sub-step of a running flow; 1 when its last command has finished.
  virtual int StepFlow(cCharaBase& /*chara*/, cFlowRun& /*run*/) { return 0; }
  virtual void RunFlowFrameEvents(cCharaBase& /*chara*/) {}
  // A character's flow walk begins: it becomes the play scene's current
  // actor and the killed-by-operation flag clears.
  virtual void BeginFlowWalk(cCharaBase& /*actor*/) {}
  // The current actor, run state and command run are cleared.
  virtual void EndFlowWalk() {}
  // The appearance conditions of a block cell, checked against player 1
  // (may draw random numbers and set the cell's latch). Only asked for
  // blocks that have conditions.
  virtual int CheckBlockAppearance(cMapCell& /*cell*/) { return 1; }
  // フローの変更 on a character (CmdChangeFlow); immediate 1 applies it even
  // while player 1 walks its own flows.
  virtual void ChangeFlow(cCharaBase& /*chara*/, const cFlowCommand& /*command*/, int /*immediate*/) {}
  // The pending arrangement (アレンジ) changes of the player, applied to the
  // next item command.
  virtual void ApplyItemParamChanges(cFlowCommand& /*command*/, cPlayer& /*player*/) {}
  // The handler of an item command's kind; non-zero ends the list.
  virtual int RunItemCommand(cPlayer& /*player*/, cFlowCommand& /*command*/) { return 0; }
  // Once a frame, before the sub-steps: the fired and started flags of the
  // character's running flows and its group-started flags clear.
  virtual void ResetFlowTriggers(cCharaBase& /*chara*/) {}
  // Once a frame: the two flags the movement commands set for the frame clear.
  virtual void ClearFrameMoveFlags(cCharaBase& /*chara*/) {}
  // Appearance conditions of a stage character (tested on itself) and of an
  // item (tested on player 1); may draw random numbers and set the latch.
  // Without conditions (or without a flow engine) the object appears.
  virtual int CheckCharaAppearance(cChara& /*chara*/) { return 1; }
  virtual int CheckItemAppearance(cItem& /*item*/) { return 1; }
  // A status operation or vanish command may have killed a character other
  // than the one running it since the last flow walk began: the play frame
  // then sweeps out the dead.
  virtual int CheckDeadRequested() const { return 0; }
};

class IScreens {
 public:
  virtual ~IScreens() = default;
  // Character effect number (0 none) in mode 0 forward, 1 reverse, 2 there
  // and back.
  virtual void StartCharaEffect(cCharaBase& /*chara*/, int /*effect*/, int /*mode*/, int /*loop*/) {}
  // The graphics back end's surface table, for the sheet variants.
  virtual bool IsDirectDrawMode() const { return false; }
  virtual bool HasDirectDrawSurface(int /*surface*/) const { return false; }
  // Stage building.
  // The hero's view-range masks, when it has a view range.
  virtual void RebuildViewMask(cPlayer& /*hero*/) {}
  // Messages, effects, screen effect, colour overlay, pictures and message
  // surfaces of the play scene are dropped.
  virtual void ResetStagePresentation() {}
  // Key histories, the menu cursor and the frame divider start over.
  virtual void ResetStageInput() {}
  // The 8-bit palette and the stage's frame rate (the layer offsets are the
  // stage's own and start at 0 there).
  virtual void ApplyStageDisplay(const cStage& /*stage*/) {}
  // The last step: drawing into the virtual back buffer is switched off.
  virtual void FinishStageBuild() {}
  // Cleared before an item's command list runs.
  virtual void ClearItemCommandWord() {}
  // The popup message of a picked-up item, following the object with that key.
  virtual void ShowItemPopup(int /*pictureKind*/, int /*pictureNumber*/, int /*value*/, int /*followKey*/) {}
  // A hit effect of that effect number centred on the overlap of the two
  // rectangles, sized by the scale, appended to the play scene's effects.
  virtual void AddHitEffect(int /*effect*/, const cDblRect& /*a*/, const cDblRect& /*b*/, int /*scale*/) {}
  // The attempt ends (stage tally and result records); the caller then
  // puts the play scene into its result state.
  virtual void EndStage() {}
  // The play scene's state (4 the result).
  virtual void SetPlayState(int /*state*/) {}
  // Width and height of a surface of the fixed table; false when the back
  // end has none (picture look-ups then skip their bounds test).
  virtual bool GetSurfaceSize(int /*surface*/, int& /*width*/, int& /*height*/) const { return false; }
};

class ISound {
 public:
  virtual ~ISound() = default;
  // 7 hit, 8 the hero dies, 9 a computer character dies, 10 jump block.
  virtual void PlaySystemSound(int /*number*/) {}
  virtual void PlayDatabaseSound(int /*number*/) {}
  virtual void PlayDatabaseBgm(int /*number*/, int /*loop*/) {}
};

// The world's links to its neighbours; never null.
struct cWorldServices {
  IFlowEngine* pFlow = &DefaultFlow();
  IScreens* pScreens = &DefaultScreens();
  ISound* pSound = &DefaultSound();

  static IFlowEngine& DefaultFlow() {
    static IFlowEngine none;
    return none;
  }
  static IScreens& DefaultScreens() {
    static IScreens none;
    return none;
  }
  static ISound& DefaultSound() {
    static ISound none;
    return none;
  }
};
