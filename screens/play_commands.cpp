// What the commands that hold the game or change the play screen do to the
// play scene: the game wait's timer, the messages of the message command,
// the effect and picture commands' objects, the screen effect and the
// colour overlay. A hold runs the pause loop; what a command put up for
// its hold is taken out afterwards by identity, because the loop's draws
// may already have ended it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "core/checked_access.h"
#include "core/error_box.h"
#include "core/log.h"
#include "core/process.h"
#include "data/anime_records.h"
#include "data/database.h"
#include "data/flow_data.h"
#include "data/resource_records.h"
#include "gfx/device.h"
#include "gfx/display_report.h"
#include "gfx/surface_create.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "screens/play_images.h"
#include "sound/system_sounds.h"
#include "world/cell_size.h"
#include "world/damage.h"
#include "world/world.h"

namespace {

constexpr int kWaitGame = 0;  // the game wait's request kind: no key, its frames
constexpr int kFullSize = 100;
constexpr int kLowVideoPercent = 20;

enum ObjectPlacement { kAtScreenCentre = 0, kOnSelf = 1, kOnHero = 2, kAtScreenBlocks = 3, kAtStageBlocks = 4 };

// The message parameters, by index.
enum MessageParam {
  kMsgPlacement = 0,
  kMsgBlockX = 1,
  kMsgBlockY = 2,
  kMsgOffsetX = 3,
  kMsgOffsetY = 4,
  kMsgKeepOnScreen = 5,
  kMsgEndMode = 6,
  kMsgTime = 7,
  kMsgHold = 8,
  kMsgVariables = 9,
  kMsgFixed = 10,
  kMsgReexpand = 11,
  kMsgNumbered = 12,
  kMsgNumber = 13,
  kMsgWindowFrame = 14,
  kMsgErase = 15,
  kMsgReexpandPeriod = 16,
  kMsgOneFrame = 17,
};

// The picture parameters, by index.
enum PictureParam {
  kPicNumber = 0,
  kPicPlacement = 1,
  kPicLayer = 6,
  kPicSize = 7,
  kPicEndMode = 8,
  kPicTime = 9,
  kPicHold = 10,
  kPicScreenFixed = 11,
  kPicNumbered = 12,
  kPicId = 13,
  kPicOneFrame = 14,
};

int TimeOf(const cFlowCommand& command, int oneFrame, int tenths) {
  return command.Param(oneFrame) ? 1 : command.Param(tenths) * kFramesPerTenth;
}

int HeroKey(World& world) { return world.Players.empty() ? 0 : world.Hero().nKey; }

int FollowKey(World& world, const cCharaBase& chara, int placement) {
  if (placement >= kPlaceAboveSelf && placement <= kPlaceOnSelf) return chara.nKey;
  if (placement >= kPlaceAboveHero && placement <= kPlaceOnHero) return HeroKey(world);
  return 0;
}

cMessageArgs MessageArgsOf(World& world, const cCharaBase& chara, const cFlowCommand& command, int continuing) {
  const auto p = [&command](int i) { return command.Param(i); };
  cMessageArgs a;
  a.nKind = kMessageText;
  a.strText = command.strText;
  a.nPlacement = p(kMsgPlacement);
  a.nBlockX = p(kMsgBlockX);
  a.nBlockY = p(kMsgBlockY);
  a.nOffsetX = p(kMsgOffsetX);
  a.nOffsetY = p(kMsgOffsetY);
  a.bKeepOnScreen = p(kMsgKeepOnScreen);
  a.nEndMode = p(kMsgEndMode);
  a.nTime = TimeOf(command, kMsgOneFrame, kMsgTime);
  a.bCountWhileFrozen = p(kMsgHold);
  a.bVariables = p(kMsgVariables);
  a.bFixed = p(kMsgFixed);
  a.bReexpand = p(kMsgReexpand);
  a.bNumbered = p(kMsgNumbered);
  a.nNumber = p(kMsgNumber);
  a.bWindowFrame = p(kMsgWindowFrame);
  a.nReexpandPeriod = p(kMsgReexpandPeriod);
  a.nFollowKey = FollowKey(world, chara, a.nPlacement);
  a.bNoOpening = continuing;
  return a;
}

// The wait a holding message or picture asks for; false for an end mode
// that no wait fits (shown until the stage ends): nothing is held then.
bool HoldRequest(int endMode, int frames, int& waitKey, int& holdFrames) {
  if (endMode == kEndByKey) {
    waitKey = 1;
    holdFrames = 0;
    return true;
  }
  waitKey = 0;
  holdFrames = frames;
  return endMode == kEndByTime;
}

using MessageSlots = std::list<std::unique_ptr<cMessageText>>;

// Where the command's message goes: into the numbered message of that
// number when the new text has its size (shown), else before `at` (a
// numbered one of another size leaves its place there). False when there
// is nothing to show: an erase, done or with nothing to erase.
bool FindMessagePlace(MessageSlots& list, const cFlowCommand& command, cMessageText*& shown,
                      MessageSlots::iterator& at) {
  const bool erase = command.Param(kMsgErase) != 0;
  if (!command.Param(kMsgNumbered)) return !erase;
  const int number = command.Param(kMsgNumber);
  const auto found =
      std::find_if(list.begin(), list.end(), [number](const auto& m) { return m->bNumbered && m->nNumber == number; });
  if (found == list.end()) return !erase;
  if (!erase) {
    std::string text = command.strText;
    if (command.Param(kMsgVariables)) (*found)->ExpandTextVariables(text);
    int width = 0, height = 0;
    MeasureText(width, height, text);
    if (width == (*found)->nWidth && height == (*found)->nHeight) {
      shown = found->get();
      return true;
    }
  }
  (*found)->ReleaseSurface();
  at = list.erase(found);
  return !erase;
}

// The message leaves with its surface, unless the hold's draws ended it.
void TakeOutMessage(MessageSlots& list, const cMessageText* message) {
  const auto still = std::find_if(list.begin(), list.end(), [message](const auto& m) { return m.get() == message; });
  if (still == list.end()) return;
  (*still)->ReleaseSurface();
  list.erase(still);
}

template <class T>
typename std::list<T>::iterator At(std::list<T>& list, std::ptrdiff_t index) {
  return std::next(list.begin(), std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(list.size())));
}

// DirectDraw keeps a picture in system memory when it cannot stretch it
// from video memory, or when video memory runs short.
int PictureMemoryType(int sizePercent, bool videoStretch) {
  if (!lpDDCon) return 0;
  if (sizePercent != kFullSize && !videoStretch) return 1;
  int total = 0, freeMB = 0;
  GetVideoMemoryMB(&total, &freeMB);
  return total > 0 && freeMB * 100 / total < kLowVideoPercent ? 1 : 0;
}

std::string PicturePath(const cPictureDef& def) {
  std::string path;
  if (!def.strFile.empty()) def.FileGamePath(path);
  return path;
}

int EffectFrames(const cEffectDef& def) {
  int tenths = 0;
  for (const cEffectFrame& f : def.vecFrames) tenths += f.nDuration;
  return tenths * kFramesPerTenth;
}

int Scaled(int percent, int size) {
  return static_cast<int>(std::lround(static_cast<double>(percent) * size / kFullSize));
}

// The picture and its image leave their lists.
void RemovePictureAt(std::list<cPictureObj>& pictures, std::list<cPictureObj>::iterator it) {
  const auto image = At(g_PictureSD, std::distance(pictures.begin(), it));
  if (image != g_PictureSD.end()) DDRemoveSurfaceFromList(g_PictureSD, g_PictureInfo, &*image);
  pictures.erase(it);
}

// The numbered picture of that ID leaves; index becomes its place. False
// when there is none.
bool TakeOutNumberedPicture(std::list<cPictureObj>& pictures, int id, std::ptrdiff_t& index) {
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [id](const cPictureObj& o) { return o.bNumbered && o.nPictureNumber == id; });
  if (found == pictures.end()) return false;
  index = std::distance(pictures.begin(), found);
  RemovePictureAt(pictures, found);
  return true;
}

// The held picture leaves with its image, unless the hold's draws ended it.
void TakeOutPicture(std::list<cPictureObj>& pictures, const cPictureObj* picture) {
  const auto still =
      std::find_if(pictures.begin(), pictures.end(), [picture](const cPictureObj& o) { return &o == picture; });
  if (still != pictures.end()) RemovePictureAt(pictures, still);
}

// The picture's image at that place of the image lists; null when it could
// not be loaded (its records stay: the window is closing).
const DDSURFACEDATA* LoadPicture(std::ptrdiff_t index, int number, int memoryType) {
  const cPictureDef& def = CheckedAt(g_Database.vecPictures, number);
  DDSURFACEINFO info;
  info.strPath = PicturePath(def);
  info.bColorKey = 1;
  info.bSystemMemory = memoryType;
  g_PictureInfo.insert(At(g_PictureInfo, index), info);
  DDSURFACEDATA& image = *g_PictureSD.emplace(At(g_PictureSD, index));
  const HRESULT code = DDCreateSurfaceFromFile(image, info.strPath.c_str(), info.bColorKey, g_DDInitParams.nBpp,
                                               info.bSystemMemory, 0, 0, 0, 0, 0, 0);
  if (DDCheckSurfaceResult(code)) return &image;
  ErrorBoxF("%s 読み込み失敗！", info.strPath.c_str());
  ErrorLogPrint("%s 読み込み失敗！", info.strPath.c_str());
  PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  return nullptr;
}

}  // namespace

void cGameScene::HoldForRequest(int kind, int waitKey, int frames, int continuing) {
  m_World.WaitRequest.Set(kind, waitKey, frames, continuing);
  PauseThreadProc();
}

// ---- the game wait ----

void cGameScene::HoldGame(int frames) {
  cMessageArgs timer;
  timer.nEndMode = kEndByTime;
  timer.nTime = frames;
  timer.bFixed = 1;
  timer.bCountWhileFrozen = 1;
  const cMessageText* added = AddMessage(timer);
  HoldForRequest(kWaitGame, 0, frames, 0);
  RemoveMessage(added);
}

// ---- messages ----

void cGameScene::ShowMessage(cCharaBase& chara, const cFlowCommand& command, int continuing) {
  if (g_PlayHold.bClosing) return;
  auto at = MessageList.end();
  cMessageText* shown = nullptr;
  if (!FindMessagePlace(MessageList, command, shown, at)) return;
  cMessageArgs args = MessageArgsOf(m_World, chara, command, continuing);
  if (shown) {
    args.bKeepSurface = 1;
    shown->Init(args);
  } else {
    shown = MessageList.insert(at, std::make_unique<cMessageText>(*this, args))->get();
  }
  if (!command.Param(kMsgHold)) return;
  int waitKey = 0, frames = 0;
  if (!HoldRequest(args.nEndMode, args.nTime, waitKey, frames)) return;
  if (waitKey && !continuing) m_World.Sound().PlaySystemSound(kSoundMessageOpen);
  HoldForRequest(cWaitRequest::kMessage, waitKey, frames, continuing);
  TakeOutMessage(MessageList, shown);
}

int cGameScene::ItemMessageContinuing() const { return bItemMessageContinue; }

void cGameScene::SetItemMessageContinuing(int value) { bItemMessageContinue = value; }

// ---- effects and pictures ----

void cGameScene::PlaceByMode(double& x, double& y, int width, int height, const cCharaBase& chara,
                             const cFlowCommand& command, int first) const {
  const auto p = [&command, first](int i) { return command.Param(first + i); };
  const int bx = p(1), by = p(2), dx = p(3), dy = p(4);
  const double sx = m_World.ScrollX.dPos, sy = m_World.ScrollY.dPos;
  const cCharaBase* centre = &chara;
  switch (p(0)) {
    case kAtScreenCentre:
      x = dx + sx + kScreenCentreX - (width >> 1);
      y = dy + sy + kScreenCentreY - (height >> 1);
      return;
    case kOnHero:
      if (m_World.Players.empty()) break;
      centre = &m_World.Players.front();
      [[fallthrough]];
    case kOnSelf:
      x = dx + (centre->geom.nScrX1 + (centre->geom.nRectW >> 1)) + sx - (width >> 1);
      y = dy + (centre->geom.nScrY1 + (centre->geom.nRectH >> 1)) + sy - (height >> 1);
      return;
    case kAtScreenBlocks:
      x = sx + bx * kCell + dx;
      y = by * kCell + sy + dy;
      return;
    case kAtStageBlocks:
      x = (bx + m_World.ScrollX.nMargin) * kCell + dx;
      y = (by + m_World.ScrollY.nMargin) * kCell + dy;
      return;
    default: break;
  }
  // Placements the command does not know put the object at the origin.
  x = 0;
  y = 0;
}

void cGameScene::RunEffect(cCharaBase& chara, const cFlowCommand& command) {
  if (g_PlayHold.bClosing) return;
  const int number = command.Param(0);
  if (number == 0) {
    m_Effects.clear();
    return;
  }
  const std::vector<cEffectDef>& list = g_Database.vecEffects;
  const bool known = number > 0 && static_cast<std::size_t>(number) < list.size();
  const cEffectDef def = CheckedAt(list, number);
  const int width = Scaled(command.Param(6), def.nWidth);
  const int height = Scaled(command.Param(6), def.nHeight);
  double x = 0, y = 0;
  PlaceByMode(x, y, width, height, chara, command, 1);
  const int hold = command.Param(7);
  m_Effects.emplace_back(known ? number : 0, x, y, width, height, hold);
  if (hold) HoldForRequest(cWaitRequest::kEffect, 0, EffectFrames(def), 0);
}

void cGameScene::ShowPicture(cCharaBase& chara, const cFlowCommand& command) {
  if (g_PlayHold.bClosing) return;
  const auto p = [&command](int i) { return command.Param(i); };
  if (p(kPicNumber) == 0 && !p(kPicNumbered)) return ReleasePictures();
  std::ptrdiff_t index = static_cast<std::ptrdiff_t>(m_Pictures.size());  // appended
  if (p(kPicNumbered)) TakeOutNumberedPicture(m_Pictures, p(kPicId), index);
  if (p(kPicNumber) == 0) return;  // the numbered picture is erased, if there was one
  const DDSURFACEDATA* image = LoadPicture(index, p(kPicNumber), PictureMemoryType(p(kPicSize), VideoStretch()));
  if (!image) return;
  const int width = PercentOf(image->nWidth, p(kPicSize));
  const int height = PercentOf(image->nHeight, p(kPicSize));
  double x = 0, y = 0;
  PlaceByMode(x, y, width, height, chara, command, kPicPlacement);
  const int frames = TimeOf(command, kPicOneFrame, kPicTime);
  WorldScope scope(m_World);
  cPictureObj& shown = *m_Pictures.emplace(At(m_Pictures, index));
  shown.Init(p(kPicNumber), x, y, width, height, p(kPicScreenFixed), p(kPicLayer), p(kPicSize), p(kPicEndMode), frames,
             p(kPicHold), p(kPicNumbered), p(kPicId));
  if (!p(kPicHold)) return;
  int waitKey = 0, holdFrames = 0;
  if (!HoldRequest(p(kPicEndMode), frames, waitKey, holdFrames)) return;
  HoldForRequest(cWaitRequest::kPicture, waitKey, holdFrames, 0);
  TakeOutPicture(m_Pictures, &shown);
}

// ---- screen effect and colour ----

void cGameScene::StartScreenEffect(int number, int mode, int loop) {
  m_ScrEffect.Start(number, mode, loop);
  if (m_ScrEffect.nNumber == 0 && lpDTCon && lpDTCon->bRenderToBuffer) DDSetRenderToBuffer(0);
}

void cGameScene::StartScreenColor(const cFlowCommand& command) { m_ColorOverlay.Start(command); }
