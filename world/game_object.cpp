/*
 * Keeps an object's place in its animation table and gives a new object its starting state.
 * Playback position is the triple of animation, frame and tick: SetAnime resets it, Step advances
 * it, and frame reads go through CurrentStep. Bind loads the table and forces the first animation
 * past any hold, then sets sizes, motion and movement flags; it leaves the world position to its
 * caller.
 */
#include "world/game_object.h"

#include <cstddef>
#include <iterator>

#include "core/checked_access.h"

void cAnimePlayer::Build(const std::vector<AnimeStepList>& table) {
  vecAnimes = table;
  nAnime = 0;
  nFrame = 0;
  nTick = 0;
}

// An index outside the table counts as not holding, so an empty or badly placed player can still
// be given an animation.
bool cAnimePlayer::CurrentFrameHolds() const {
  if (nAnime < 0 || static_cast<std::size_t>(nAnime) >= vecAnimes.size()) return false;
  const AnimeStepList& steps = vecAnimes[static_cast<std::size_t>(nAnime)];
  if (nFrame < 0 || static_cast<std::size_t>(nFrame) >= steps.size()) return false;
  return steps[static_cast<std::size_t>(nFrame)].bHold != 0;
}

int cAnimePlayer::SetAnime(int anime, int force) {
  if (!force && CurrentFrameHolds()) return 0;
  nAnime = anime;
  nFrame = 0;
  nTick = 0;
  return 1;
}

int cAnimePlayer::ChangeAnime(int anime, int force) {
  // Even a forced change to the current animation leaves its frame and tick running; only SetAnime
  // restarts it.
  if (anime == nAnime) return 1;
  return SetAnime(anime, force);
}

const AnimeStep& cAnimePlayer::CurrentStep() const {
  const AnimeStepList& steps = CheckedAt(vecAnimes, nAnime);
  return CheckedAt(steps, nFrame);
}

int cAnimePlayer::Step() {
  if (vecAnimes.empty()) return 0;
  ++nTick;
  if (nTick >= CurrentStep().nDuration) {
    nTick = 0;
    ++nFrame;
    const AnimeStep& reached = CurrentStep();
    // The jump is forced because a hold flag on the control step itself would otherwise refuse it.
    // With durations 15 and 15 before a loop step, tick 30 returns to frame 0.
    if (reached.nValue == kAnimeStepJump)
      SetAnime(reached.nDuration, 1);
    else if (reached.nValue == kAnimeStepLoop)
      nFrame = 0;
    else if (reached.nValue == kAnimeStepHold)
      --nFrame;
  }
  return CurrentStep().nValue;
}

int cAnimePlayer::GetValue() const { return vecAnimes.empty() ? 0 : CurrentStep().nValue; }

void cAnimePlayer::Clear() { *this = cAnimePlayer{}; }

void cGameObj::Bind(int key, int ctrl, int pad, int group, int graphic, const std::vector<AnimeStepList>* animeTable,
                    int firstAnime, int offX, int offY, int hitW, int hitH, int rectW, int rectH, int facingRight,
                    int moveMode, int clone) {
  nKey = key;
  nGroup = group;
  nCtrl = ctrl;
  nLife = kUnlimitedLife;
  nPad = pad;
  nGraphic = graphic;
  if (animeTable) {
    anime.Build(*animeTable);
    anime.SetAnime(firstAnime, 1);
  }
  // Base and current values start equal, which is scale 1.
  geom.nBaseOffX = geom.nOffX = offX;
  geom.nBaseOffY = geom.nOffY = offY;
  nClone = static_cast<std::int16_t>(clone);
  nBaseHitW = nHitW = hitW;
  nBaseHitH = nHitH = hitH;
  geom.nBaseRectW = geom.nRectW = rectW;
  geom.nBaseRectH = geom.nRectH = rectH;
  dVX = dVY = dAX = dAY = 0;
  bFacingRight = facingRight;
  bPresent = bOnScreen = 0;
  byAuxFlag = 0;
  SetMoveMode(moveMode);
}

namespace {

struct MoveMode {
  std::int32_t bFlying;
  std::int8_t byBlockMode;
};
constexpr MoveMode kMoveModes[] = {{0, 1}, {1, 0}, {1, 1}, {1, 2}};

}  // namespace

void cGameObj::SetMoveMode(int mode) {
  if (mode < 0 || mode >= static_cast<int>(std::size(kMoveModes))) return;
  bFlying = kMoveModes[mode].bFlying;
  byBlockMode = kMoveModes[mode].byBlockMode;
}
