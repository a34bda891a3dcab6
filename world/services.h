// What the world asks of its neighbours: the flow engine, the screens and
// the sound. The world is pure simulation; every such request goes through
// one of these narrow interfaces. Each is abstract, so that a subsystem
// that forgets a request fails to compile; the null ones below answer as a
// world without that subsystem must (headless runs and tests).
#pragma once

class cCharaBase;
class cGameObj;
struct DDSURFACEDATA;
struct DDBLTSTATE;
class cFlowCommand;
class cMapCell;
class cStage;
class cPlayer;
class cChara;
class cItem;
struct cDblRect;
struct cFlowRun;

// Trigger kinds the world fires (the flow engine's numbering).
enum FlowTrigger {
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
  virtual void FireFlowsByTrigger(cCharaBase& chara, int trigger, cGameObj* other, int value) = 0;
  // False when firing that trigger at the character is sure to start
  // nothing (and so to change no object); an engine that cannot tell says
  // true.
  virtual bool MayStartFlows(const cCharaBase& /*chara*/, int /*trigger*/) const { return true; }
  // One sub-step of a running flow; 1 when its last command has finished.
  virtual int StepFlow(cCharaBase& chara, cFlowRun& run) = 0;
  virtual void RunFlowFrameEvents(cCharaBase& chara) = 0;
  // A character's flow walk begins: it becomes the play scene's current
  // actor and the killed-by-operation flag clears.
  virtual void BeginFlowWalk(cCharaBase& actor) = 0;
  // The current actor, run state and command run are cleared.
  virtual void EndFlowWalk() = 0;
  // The appearance conditions of a block cell, checked against player 1
  // (may draw random numbers and set the cell's latch). Only asked for
  // blocks that have conditions.
  virtual int CheckBlockAppearance(cMapCell& cell) = 0;
  // フローの変更 on a character (CmdChangeFlow); immediate 1 applies it even
  // while player 1 walks its own flows.
  virtual void ChangeFlow(cCharaBase& chara, const cFlowCommand& command, int immediate) = 0;
  // The pending arrangement (アレンジ) changes of the player, applied to the
  // next item command.
  virtual void ApplyItemParamChanges(cFlowCommand& command, cPlayer& player) = 0;
  // The handler of an item command's kind; non-zero ends the list.
  virtual int RunItemCommand(cPlayer& player, cFlowCommand& command) = 0;
  // Once a frame, before the sub-steps: the fired and started flags of the
  // character's running flows and its group-started flags clear.
  virtual void ResetFlowTriggers(cCharaBase& chara) = 0;
  // Once a frame: the two flags the movement commands set for the frame clear.
  virtual void ClearFrameMoveFlags(cCharaBase& chara) = 0;
  // Appearance conditions of a stage character (tested on itself) and of an
  // item (tested on player 1); may draw random numbers and set the latch.
  // Without conditions (or without a flow engine) the object appears.
  virtual int CheckCharaAppearance(cChara& chara) = 0;
  virtual int CheckItemAppearance(cItem& item) = 0;
  // A status operation or vanish command may have killed a character other
  // than the one running it since the last flow walk began: the play frame
  // then sweeps out the dead.
  virtual int CheckDeadRequested() const = 0;
};

class IScreens {
 public:
  virtual ~IScreens() = default;
  // Character effect number (0 none) in mode 0 forward, 1 reverse, 2 there
  // and back.
  virtual void StartCharaEffect(cCharaBase& chara, int effect, int mode, int loop) = 0;
  // The graphics back end's surface table, for the sheet variants.
  virtual bool IsDirectDrawMode() const = 0;
  virtual bool HasDirectDrawSurface(int surface) const = 0;
  // Stage building.
  // The hero's view-range masks, when it has a view range.
  virtual void RebuildViewMask(cPlayer& hero) = 0;
  // Messages, effects, screen effect, colour overlay, pictures and message
  // surfaces of the play scene are dropped.
  virtual void ResetStagePresentation() = 0;
  // Key histories, the menu cursor and the shared frame divider start over
  // (the time limit keeps its own count in the world).
  virtual void ResetStageInput() = 0;
  // The 8-bit palette and the stage's frame rate (the layer offsets are the
  // stage's own and start at 0 there).
  virtual void ApplyStageDisplay(const cStage& stage) = 0;
  // The last step: drawing into the virtual back buffer is switched off.
  virtual void FinishStageBuild() = 0;
  // Cleared before an item's command list runs.
  virtual void ClearItemCommandWord() = 0;
  // The popup message of a picked-up item, following the object with that key.
  virtual void ShowItemPopup(int pictureKind, int pictureNumber, int value, int followKey) = 0;
  // A hit effect of that effect number centred on the overlap of the two
  // rectangles, sized by the scale, appended to the play scene's effects.
  virtual void AddHitEffect(int effect, const cDblRect& a, const cDblRect& b, int scale) = 0;
  // The attempt ends (stage tally and result records); the caller then
  // puts the play scene into its result state.
  virtual void EndStage() = 0;
  // The play scene's state (4 the result).
  virtual void SetPlayState(int state) = 0;
  // Width and height of a surface of the fixed table; false when the back
  // end has none (picture look-ups then skip their bounds test).
  virtual bool GetSurfaceSize(int surface, int& width, int& height) const = 0;
  // A picture is looked up in the padded shot cells: the play scene makes
  // them before their first use.
  virtual void NeedShotCells() = 0;
  // The play scene's own pictures, by index into its lists; null when there
  // is no such surface.
  virtual DDSURFACEDATA* CharaBitmap(int index) = 0;
  virtual DDSURFACEDATA* SwordImage(int index) = 0;
  // DirectDraw stretches from video memory ("DD_VideoStretch").
  virtual bool VideoStretch() const = 0;
  // Entry 1..9 of the animated colour table that invincible characters are
  // drawn in; false when there is none.
  virtual bool AnimatedColour(int entry, DDBLTSTATE& out) const = 0;
  // The commands that hold the game or change the play screen. A hold
  // keeps the screen alive until it is served; nothing runs meanwhile.
  // The game holds that many frames (none at 0).
  virtual void HoldGame(int frames) = 0;
  // Shows, replaces or erases a message as the command's parameters say,
  // and holds for it when asked; continuing opens it without the opening,
  // the key sound and the key delay.
  virtual void ShowMessage(cCharaBase& chara, const cFlowCommand& command, int continuing) = 0;
  // The continuing flag of an item list's messages: 0 at each list's start,
  // 1 after its first message.
  virtual int ItemMessageContinuing() const = 0;
  virtual void SetItemMessageContinuing(int value) = 0;
  // An effect placed by the command (number 0 removes every effect); it may
  // hold the game while it plays.
  virtual void RunEffect(cCharaBase& chara, const cFlowCommand& command) = 0;
  // Screen effect number (0 stops the running one) in mode 0 forward, 1
  // reverse, 2 there and back.
  virtual void StartScreenEffect(int number, int mode, int loop) = 0;
  // Shows, replaces or removes a picture; it may hold the game while shown.
  virtual void ShowPicture(cCharaBase& chara, const cFlowCommand& command) = 0;
  // The colour overlay starts from the command's eight parameters.
  virtual void StartScreenColor(const cFlowCommand& command) = 0;
};

class ISound {
 public:
  virtual ~ISound() = default;
  // 7 hit, 8 the hero dies, 9 a computer character dies, 10 jump block.
  virtual void PlaySystemSound(int number) = 0;
  virtual void PlayDatabaseSound(int number) = 0;
  virtual void PlayDatabaseBgm(int number, int loop) = 0;
};

// The world without a flow engine: no flow runs, and every object appears.
class NullFlowEngine : public IFlowEngine {
 public:
  void FireFlowsByTrigger(cCharaBase&, int, cGameObj*, int) override {}
  int StepFlow(cCharaBase&, cFlowRun&) override { return 0; }
  void RunFlowFrameEvents(cCharaBase&) override {}
  void BeginFlowWalk(cCharaBase&) override {}
  void EndFlowWalk() override {}
  int CheckBlockAppearance(cMapCell&) override { return 1; }
  void ChangeFlow(cCharaBase&, const cFlowCommand&, int) override {}
  void ApplyItemParamChanges(cFlowCommand&, cPlayer&) override {}
  int RunItemCommand(cPlayer&, cFlowCommand&) override { return 0; }
  void ResetFlowTriggers(cCharaBase&) override {}
  void ClearFrameMoveFlags(cCharaBase&) override {}
  int CheckCharaAppearance(cChara&) override { return 1; }
  int CheckItemAppearance(cItem&) override { return 1; }
  int CheckDeadRequested() const override { return 0; }
};

// The world without screens: nothing is shown, no surface exists.
class NullScreens : public IScreens {
 public:
  void StartCharaEffect(cCharaBase&, int, int, int) override {}
  bool IsDirectDrawMode() const override { return false; }
  bool HasDirectDrawSurface(int) const override { return false; }
  void RebuildViewMask(cPlayer&) override {}
  void ResetStagePresentation() override {}
  void ResetStageInput() override {}
  void ApplyStageDisplay(const cStage&) override {}
  void FinishStageBuild() override {}
  void ClearItemCommandWord() override {}
  void ShowItemPopup(int, int, int, int) override {}
  void AddHitEffect(int, const cDblRect&, const cDblRect&, int) override {}
  void EndStage() override {}
  void SetPlayState(int) override {}
  bool GetSurfaceSize(int, int&, int&) const override { return false; }
  void NeedShotCells() override {}
  DDSURFACEDATA* CharaBitmap(int) override { return nullptr; }
  DDSURFACEDATA* SwordImage(int) override { return nullptr; }
  bool VideoStretch() const override { return false; }
  bool AnimatedColour(int, DDBLTSTATE&) const override { return false; }
  void HoldGame(int) override {}
  void ShowMessage(cCharaBase&, const cFlowCommand&, int) override {}
  int ItemMessageContinuing() const override { return 0; }
  void SetItemMessageContinuing(int) override {}
  void RunEffect(cCharaBase&, const cFlowCommand&) override {}
  void StartScreenEffect(int, int, int) override {}
  void ShowPicture(cCharaBase&, const cFlowCommand&) override {}
  void StartScreenColor(const cFlowCommand&) override {}
};

// The world without sound: every request is dropped.
class NullSound : public ISound {
 public:
  void PlaySystemSound(int) override {}
  void PlayDatabaseSound(int) override {}
  void PlayDatabaseBgm(int, int) override {}
};

// The world's links to its neighbours; never null. The null ones until the
// owner attaches the real subsystems.
struct WorldServices {
  IFlowEngine* pFlow = &NoFlow();
  IScreens* pScreens = &NoScreens();
  ISound* pSound = &NoSound();

  static IFlowEngine& NoFlow() {
    static NullFlowEngine none;
    return none;
  }
  static IScreens& NoScreens() {
    static NullScreens none;
    return none;
  }
  static ISound& NoSound() {
    static NullSound none;
    return none;
  }
};
