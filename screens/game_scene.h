// The play scene: a stage entered, faded in, announced by its banners,
// played frame by frame, paused, ended with its tally and result, and left
// for the next scene. It owns the stage's world and flow engine and is the
// world's screens; its drawing lives in play_draw.cpp, its play frame in
// play_frame.cpp and its other states in play_states.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "data/system_data.h"
#include "flow/flow_engine.h"
#include "gfx/surface.h"
#include "screens/effect_objects.h"
#include "screens/message_text.h"
#include "screens/play_draw.h"
#include "screens/scene_manager.h"
#include "screens/screen_effects.h"
#include "sound/sound_service.h"
#include "world/services.h"
#include "world/world.h"

class cSaveData;

// What the main window and the game thread share about the play scene's
// holds (the pause loop that keeps the screen alive while a command holds
// the game, and the ranking display). It outlives every play scene, so the
// main thread may touch it whether or not one exists.
struct cPlayHold {
  std::atomic<int> bActive{0};   // a hold loop runs on the game thread
  std::atomic<int> bQuit{0};     // the hold loop is to end: the window closes
  std::atomic<int> bClosing{0};  // the play scene's quit request
};
extern cPlayHold g_PlayHold;

class cGameScene;
// The play scene while one exists (the game thread's commands reach it; the
// main window only asks whether there is one).
extern std::atomic<cGameScene*> g_pGameScene;

class cGameScene : public cScene, public IScreens {
 public:
  enum State {
    kStateFadeIn = 0,
    kStateBanner = 1,
    kStatePlay = 2,
    kStatePause = 3,
    kStateResult = 4,
    kStateContinue = 5,
    kStateGameOver = 6,
    kStateLeave = 7,
  };

  cGameScene();
  ~cGameScene() override;
  cGameScene(const cGameScene&) = delete;
  cGameScene& operator=(const cGameScene&) = delete;

  // ---- scene (game_scene.cpp) ----
  void Enter() override;
  void FadeIn() override;
  void Leave() override;  // play_states.cpp

  // ---- play frame (play_frame.cpp) ----
  void PlayFrame();
  // Space held: sound 4 and the state saved for the pause menu's resume.
  int IsPauseKeyDown();
  void ResetGame();
  // 1 when a life could be taken (or none needs to be), 0 at no life left.
  static int LoseLife(cSaveData& save);
  // Player 1's death sequence has ended in a playing-form draw: the life,
  // the rebuilt stage and the next state, run right after that draw.
  void EndDeathSequence();
  // Player 1's keys of the frame, from the keyboard or the replay, into
  // g_Input[0]; false when the replay ran out and the stage started over.
  bool TakeFrameInput();

  // ---- other states (play_states.cpp) ----
  void StartBanner();
  void PauseMenu();
  void Result();
  void Continue();
  void GameOver();
  void TallyStageClear();
  void EnterRankingName();
  int StageResult();
  int MakeNextStageFileName(std::string& out, int n);
  int NoNextStage(int n);
  // The pause loop on the game thread for the filled WaitRequest (what a
  // worker thread's join would wait for); 1 when it ended normally.
  int PauseThreadProc();
  int RankingThreadProc();
  // The four entries, those the play mode does not offer disabled.
  void BuildPauseCmds();
  void DecidePause(int entry);
  void DrawResultScreen(bool byItself);
  // The stage number becomes the next one asked for; 1 when its file of the
  // numbered series was found and loaded.
  int LoadNextStage();
  void StoreCarriedPlayers();
  int StoryStageResult(std::int32_t stageNo);
  int ChallengeStageResult(std::int32_t stageNo);

  // ---- drawing (play_draw.cpp) ----
  // playing 1 advances animations, effects and the death sequence; frozen 1
  // stops them; the time warning may sound; hint draws the hint line.
  void DrawFrame(int playing, int frozen, int timeWarning, int hint);
  // The still form of every state but play.
  void DrawStill(int hint = 1) { DrawFrame(0, 1, 0, hint); }
  void DrawPlayer(int frozen);
  int DrawStageChara(cChara& chara, int frozen);
  void ScrollBackground();
  // coveredLater: rows a later draw covers outright (DrawBackgroundLayers).
  void DrawBackground(DDSURFACEDATA& surface, int set, const ScreenRows& coveredLater = ScreenRows{});
  void DrawBlockMap(DDSURFACEDATA& surface, int layer);
  void DrawStatusBar(DDSURFACEDATA& surface);
  void DrawTime(DDSURFACEDATA& surface, int timeWarning);
  void PrepareSystemImages();
  void LoadCharaBitmaps();
  void LoadSwordImages();
  void LoadEffectImages();
  void ReleasePictures();
  void ReleaseMessageSurfaces();
  // One object pass: player 1, items, stage characters, shots of that
  // layer (-1: every layer).
  void DrawObjectPass(int layer, int frozen);
  void DrawHint();

  // ---- the world's screens (game_scene.cpp) ----
  void StartCharaEffect(cCharaBase& chara, int effect, int mode, int loop) override;
  bool IsDirectDrawMode() const override;
  bool HasDirectDrawSurface(int surface) const override;
  void RebuildViewMask(cPlayer& hero) override;
  void ResetStagePresentation() override;
  void ResetStageInput() override;
  void ApplyStageDisplay(const cStage& stage) override;
  void FinishStageBuild() override;
  void ClearItemCommandWord() override;
  void ShowItemPopup(int pictureKind, int pictureNumber, int value, int followKey) override;
  void AddHitEffect(int effect, const cDblRect& a, const cDblRect& b, int scale) override;
  void EndStage() override;  // play_states.cpp
  void SetPlayState(int state) override;
  bool GetSurfaceSize(int surface, int& width, int& height) const override;
  void NeedShotCells() override;
  DDSURFACEDATA* CharaBitmap(int index) override;
  DDSURFACEDATA* SwordImage(int index) override;
  bool VideoStretch() const override;
  bool AnimatedColour(int entry, DDBLTSTATE& out) const override;

  // The stage world and its flow engine; the engine attaches itself.
  World m_World;
  FlowEngine m_Flow;

  // ---- scene members ----
  int nSavedState = 0;
  int nSavedSubState = 0;
  int bKeyLock = 0;
  int nFrameCounter = 0;
  // The frames per second the frame driver counted, handed over each frame.
  int nFps = 0;
  int bHasRankPos = 0;
  std::vector<int> vRankPos;
  std::vector<int> vResults;
  std::string strRankName;
  int bNameEntered = 0;
  std::vector<cCmdEntry> PauseCmds;
  // Set by the playing-form draw when player 1's death sequence ended.
  int bDeathEndPending = 0;
  // The palette the opening fade blends through at 8 bits.
  std::array<PALETTEENTRY, 256> m_FadeWork{};
  // The world's sound: a stage music request first forgets the scene
  // manager's music memo, so that the next scene's own music is sent again.
  struct cStageSound : cSoundService<ISound> {
    void PlayDatabaseBgm(int number, int loop) override;
  };
  cStageSound m_StageSound;

  // ---- drawing members ----
  // The frozen draws take the random operands of appearance checks from
  // here, so that nothing the simulation reads changes while frozen.
  GameRandom m_PresentRng;
  int m_bFrozenDraw = 0;
  // The shot cells wait to be padded until a picture first needs them.
  int m_bShotCellsPending = 0;

  // ---- effobj (effect_objects.cpp) ----
  // The pictures of one layer; one whose time ran out leaves with its image.
  void DrawPictures(DDSURFACEDATA& surface, int layer, int frozen);
  // Every effect; the finished ones leave the list.
  void DrawEffects(DDSURFACEDATA& surface, int frozen);
  std::list<cEffectObj> m_Effects;
  // In step with g_PictureSD and g_PictureInfo, element for element.
  std::list<cPictureObj> m_Pictures;

  // ---- scrfx (screen_effects.cpp) ----
  // A running screen effect reads the frame back: Direct3D draws it into
  // the virtual back buffer.
  void RouteFrameToScreenEffect();
  void DrawScreenEffect(int frozen);
  void DrawColorOverlay(int frozen);
  // No screen effect runs and the overlay is off (every stage set-up).
  void ResetScreenEffects();
  cScreenEffectStep m_ScrEffect;
  cColorOverlay m_ColorOverlay;

  // ---- msgtext (message_text.cpp) ----
  // The messages on screen, drawn in list order. Whoever adds one may take
  // it out again by the pointer AddMessage gave, if it has not ended.
  std::list<std::unique_ptr<cMessageText>> MessageList;
  cMessageText* AddMessage(const cMessageArgs& args);
  void RemoveMessage(const cMessageText* message);
  // Each message's frame; those that ended leave the list.
  void UpdateMessages(int frozen);

  // ---- cmdsB (play_commands.cpp) ----
  void HoldGame(int frames) override;
  void ShowMessage(cCharaBase& chara, const cFlowCommand& command, int continuing) override;
  int ItemMessageContinuing() const override;
  void SetItemMessageContinuing(int value) override;
  void RunEffect(cCharaBase& chara, const cFlowCommand& command) override;
  void StartScreenEffect(int number, int mode, int loop) override;
  void ShowPicture(cCharaBase& chara, const cFlowCommand& command) override;
  void StartScreenColor(const cFlowCommand& command) override;
  // The top-left stage position of an object of that size, placed as
  // parameters first..first+4 of an effect or picture command say
  // (placement, x and y blocks, x and y dots).
  void PlaceByMode(double& x, double& y, int width, int height, const cCharaBase& chara, const cFlowCommand& command,
                   int first) const;
  // The wait request set: the pause loop holds the game until it is served.
  void HoldForRequest(int kind, int waitKey, int frames, int continuing);
  int bItemMessageContinue = 0;

 protected:
  void RunState(int state) override;
};
