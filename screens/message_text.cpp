/*
 * Builds the play scene's messages and draws them frame by frame. Init expands the tags, measures
 * the text and renders it into a surface of the shared lists g_MessageSD and g_MessageInfo. Each
 * Update then counts time, re-expands, places, latches, clamps and blits, in that order. Its
 * return of 1 makes UpdateMessages erase the object, whose surface has been released by then.
 * Messages hold plain pointers to their pool elements, which relies on std::list keeping an
 * element's address while others are inserted or removed.
 */
#include "screens/message_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <optional>

#include "core/checked_access.h"
#include "core/numeric.h"
#include "core/process.h"
#include "core/text_util.h"
#include "data/save_data.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/font.h"
#include "gfx/surface_create.h"
#include "platform/font/font_face.h"
#include "platform/video/screen_geometry.h"
#include "platform/win/message_queue.h"
#include "screens/game_scene.h"
#include "screens/play_images.h"
#include "world/cell_size.h"
#include "world/object_draw.h"
#include "world/world.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kFixedIconY = 48;   // the icon's row in the accessory sheet
constexpr int kPopupFrames = 30;  // a popup is shown 30 frames, rising a dot every 4
constexpr int kStatusBarH = 20;
constexpr int kFirstVar = 1;
constexpr int kLastVar = 1000;
constexpr std::int64_t kNumberCap = 100000;  // any number beyond the variables
constexpr double kOpeningStep = 0.1;
constexpr double kOpeningCalls = 10;
constexpr int kLowVideoPercent = 20;

// ---- tags ----

struct TextTag {
  std::size_t nEnd = 0;  // one past the tag, a closing '.' included
  std::int64_t nNumber = 0;
  bool bCommon = false;
  bool bStage = false;
  bool bPlus = false;
  bool bZeros = false;
  int nWidth = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Is(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

// One step of a tag's number part; false when the character ends the tag.
bool ReadNumberPart(TextTag& tag, char c, bool& options) {
  // Digits and letters may be mixed in either order, so #C12 and #12C read the same. The number is
  // clamped after each digit, so a long run of digits cannot overflow; the capped value then fails
  // the range test in TagValue.
  if (IsDigit(c))
    tag.nNumber = std::min(tag.nNumber * 10 + (c - '0'), kNumberCap);
  else if (Is(c, 'C'))
    tag.bCommon = true;
  else if (Is(c, 'S'))
    tag.bStage = true;
  else if (c == '_')
    options = true;
  else
    return false;
  return true;
}

// A later digit replaces an earlier one, so the width stays within 0 to 9: _12 means width 2.
bool ReadOptionPart(TextTag& tag, char c) {
  if (IsDigit(c))
    tag.nWidth = c - '0';
  else if (Is(c, 'P'))
    tag.bPlus = true;
  else if (Is(c, 'Z'))
    tag.bZeros = true;
  else
    return false;
  return true;
}

// The tag whose '#' is at `at`.
TextTag ReadTag(std::string_view text, std::size_t at) {
  // Example: in "#C12_5Z.x" with at = 0, C marks a common variable, 12 is the number, '_' switches
  // to the options, 5 is the width and Z asks for zeros. The dot is swallowed and nEnd is 8, the
  // index of 'x'.
  TextTag tag;
  bool options = false;
  std::size_t i = at + 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (options ? ReadOptionPart(tag, c) : ReadNumberPart(tag, c, options)) continue;
    // The dot lets a tag be followed directly by a character that would otherwise be read as part
    // of it. Any other ending character stays in the text.
    if (c == '.') ++i;
    break;
  }
  tag.nEnd = i;
  return tag;
}

std::optional<std::int32_t> TagValue(const TextTag& tag, const std::vector<std::int32_t>& commonVars,
                                     const std::vector<std::int32_t>& stageVars) {
  // A '#' without a usable number, or with a number but neither C nor S, has no value. The number
  // is used as the index unchanged, and C wins when both letters are given.
  const bool numbered = tag.nNumber >= kFirstVar && tag.nNumber <= kLastVar;
  if (!numbered) return std::nullopt;
  const int n = static_cast<int>(tag.nNumber);
  if (tag.bCommon) return CheckedAt(commonVars, n);
  if (tag.bStage) return CheckedAt(stageVars, n);
  return std::nullopt;
}

// The digits padded to the width, leading zeros blank unless zero-filled,
// the sign in front of the padding.
std::string FormatTagValue(std::int32_t value, const TextTag& tag) {
  // Widened first because the absolute value of the lowest 32-bit integer does not fit in 32 bits.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
  // The width counts digits without the sign: -7 at width 3 becomes "-007" with zero fill and "-
  // 7" without.
  if (tag.nWidth > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(tag.nWidth) - digits.size(), '0');
  // The loop stops before the last digit, so a value of 0 still shows one 0.
  if (!tag.bZeros)
    for (std::size_t i = 0; i + 1 < digits.size() && digits[i] == '0'; ++i) digits[i] = ' ';
  if (value < 0)
    digits.insert(0, 1, '-');
  else if (tag.bPlus)
    digits.insert(0, 1, '+');
  return digits;
}

// ---- measuring ----

// Without a grid, each line by its glyphs: the GDI font where the back end
// has one, else the Direct3D font, which measures as GDI does.
DDTEXTSIZE MeasureByGlyphs(const cFont& font, std::string_view text) {
  if (font.hFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    const DDTEXTSIZE size = font.Measure(dc, text);
    DeleteDC(dc);
    return size;
  }
  // Each newline starts another line, so "a\nb" counts two and an empty text counts one. The
  // height grows per line even when there is no font to measure the width.
  int widest = 0, lines = 0;
  for (;;) {
    const std::size_t end = text.find('\n');
    if (font.lpD3DXFont) widest = std::max(widest, font.lpD3DXFont->Face().MeasureRun(text.substr(0, end)));
    ++lines;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {widest, lines * font.nLineHeight};
}

// ---- the pool ----

template <class T>
T* ElementAt(std::list<T>& list, int index) {
  // Walks the list from its start; an index outside it gives null.
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &*std::next(list.begin(), index);
}

// DirectDraw runs short of video memory below a fifth of it free.
bool VideoMemoryLow() {
  // When the free memory cannot be asked for, or the total is 0, memory counts as not low; the
  // zero test also guards the division below.
  if (!lpDDCon || !lpDD) return false;
  DDSCAPS2 caps;
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  DWORD total = 0, freeBytes = 0;
  if (FAILED(lpDD->GetAvailableVidMem(&caps, &total, &freeBytes)) || total == 0) return false;
  // Multiplied in 64 bits, since bytes times 100 would overflow 32 bits from about 43 MB. Exactly
  // 20 percent free is not yet low.
  return std::uint64_t{freeBytes} * 100 / total < kLowVideoPercent;
}

// Relies on the six object placements being consecutive in MessagePlacement.
bool FollowsObject(int placement) { return placement >= kPlaceAboveSelf && placement <= kPlaceOnHero; }
// A mode outside the list stands at the screen centre.
bool PlacedOnScreen(int placement) { return !FollowsObject(placement) && placement != kPlaceStageBlocks; }

int Trunc(double value) { return DoubleToInt32(value); }

}  // namespace

// bFixed pins the popup to the screen position it first had, so its rise comes from Draw alone and
// not from the player's movement.
cMessageArgs ItemPopupArgs(int pictureKind, int pictureNumber, int value, int followKey) {
  return {.nKind = kMessagePicture,
          .nIconKind = pictureKind,
          .nIconNumber = pictureNumber,
          .nIconValue = value,
          .nPlacement = kPlaceAboveHero,
          .bFixed = 1,
          .nEndMode = kEndByTime,
          .nTime = kPopupFrames,
          .nFollowKey = followKey};
}

cMessageArgs ExtraLifePopupArgs(int followKey) {
  // Unlike the item popup, this one keeps counting while the scene is frozen, so it still ends
  // then.
  return {.nKind = kMessageFixedIcon,
          .nPlacement = kPlaceAboveHero,
          .bFixed = 1,
          .nEndMode = kEndByTime,
          .nTime = kPopupFrames,
          .bCountWhileFrozen = 1,
          .nFollowKey = followKey};
}

void ExpandTextVariables(std::string& text, const std::vector<std::int32_t>& commonVars,
                         const std::vector<std::int32_t>& stageVars) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A two-byte character is stepped over whole, so its second byte is not examined as a
    // character of its own.
    if (IsDbcsPair(text.c_str() + i)) {
      i += 2;
      continue;
    }
    if (text[i] != '#') {
      ++i;
      continue;
    }
    const TextTag tag = ReadTag(text, i);
    const std::optional<std::int32_t> value = TagValue(tag, commonVars, stageVars);
    // A tag without a value stays in the text as written, and scanning resumes behind it.
    if (!value) {
      i = tag.nEnd;
      continue;
    }
    const std::string shown = FormatTagValue(*value, tag);
    text.replace(i, tag.nEnd - i, shown);
    // Continues behind the inserted digits, so the replacement is not scanned again. For "#C5"
    // with value 12, three characters become two and i moves on by two.
    i += shown.size();
  }
}

void MeasureText(int& width, int& height, std::string_view text) {
  const cFont& font = g_Font[1];
  const DDTEXTSIZE size = font.nCellWidth != 0 ? font.MeasureTextLines(text) : MeasureByGlyphs(font, text);
  width = size.nWidth + 2;
  height = size.nHeight + 2;
}

// ---- cMessageText ----

cMessageText::cMessageText(cGameScene& scene, const cMessageArgs& args) : m_pScene(&scene) { Init(args); }

// Also usable on a message already shown: the latch and the opening count start afresh, and
// bKeepSurface decides whether a new surface is added.
void cMessageText::Init(const cMessageArgs& args) {
  nKind = args.nKind;
  // strSource keeps the tags for Reexpand, while strText loses them below.
  strText = strSource = args.strText;
  nIconKind = args.nIconKind;
  nIconNumber = args.nIconNumber;
  nIconValue = args.nIconValue;
  nPlacement = args.nPlacement;
  nBlockX = args.nBlockX;
  nBlockY = args.nBlockY;
  nOffsetX = args.nOffsetX;
  nOffsetY = args.nOffsetY;
  bKeepOnScreen = args.bKeepOnScreen;
  bFixed = args.bFixed;
  nEndMode = args.nEndMode;
  nTimeLeft = args.nTime;
  bCountWhileFrozen = args.bCountWhileFrozen;
  nFollowKey = args.nFollowKey;
  bVariables = args.bVariables;
  bReexpand = args.bReexpand;
  nReexpandPeriod = args.nReexpandPeriod;
  bWindowFrame = args.bWindowFrame;
  bNumbered = args.bNumbered;
  nNumber = args.nNumber;
  bLatched = 0;
  dOpening = 0;
  // Must come before measuring, because the digits put in change the text's width.
  if (bVariables) ExpandTextVariables(strText);
  if (nKind == kMessageText)
    MeasureText(nWidth, nHeight, strText);
  else
    nWidth = nHeight = kIconSize;
  // The opening effect belongs to messages ended by key; the other end modes show their text at
  // once.
  bOpening = nEndMode == kEndByKey && !args.bNoOpening;
  if (nKind != kMessageText) {
    pSurface = nullptr;
    pInfo = nullptr;
    return;
  }
  if (!args.bKeepSurface) AllocSurface();
  if (pSurface) Render(*pSurface);
}

void cMessageText::ExpandTextVariables(std::string& text) const {
  ::ExpandTextVariables(text, g_SaveData.vecCommonVars, m_pScene->m_World.m_StageVars);
}

void cMessageText::AcquireSurface(int index) {
  const int size = static_cast<int>(g_MessageSD.size());
  // An index equal to the pool size means append, which is how AllocSurface uses it.
  const int at = index >= 0 && index < size ? index : size;
  if (!DDInsertSurfaceToList(g_MessageSD, g_MessageInfo, at, nWidth, nHeight, 1, VideoMemoryLow() ? 1 : 0,
                             DTMEMORYTYPE_VIDEO_RT, 0))
    PostMessageA(g_hWnd, WM_CLOSE, 0, 0);
  // WM_CLOSE is only posted, so execution goes on here after a failure; the callers test pSurface
  // before using it.
  pSurface = ElementAt(g_MessageSD, at);
  pInfo = ElementAt(g_MessageInfo, at);
}

void cMessageText::AllocSurface() { AcquireSurface(static_cast<int>(g_MessageSD.size())); }

void cMessageText::Render(DDSURFACEDATA& surface) {
  cFont& font = g_Font[1];
  if (bWindowFrame) {
    font.DrawTextBox(surface, 1, 1, 0, 0, strText, 0);
    return;
  }
  // Wipes the previous text, since Reexpand may render into the same surface again.
  DDFillSurface(surface, 0);
  font.DrawText(surface, 1, 1, strText);
}

void cMessageText::ReleaseSurface() {
  // Messages without a surface pass through here unharmed, and a second call does nothing because
  // the pointers are cleared.
  if (pSurface) DDRemoveSurfaceFromList(g_MessageSD, g_MessageInfo, pSurface);
  pSurface = nullptr;
  pInfo = nullptr;
}

// With no surface of its own in the pool this returns the pool size, which AcquireSurface takes as
// append.
int cMessageText::PoolIndex() const {
  int index = 0;
  for (const DDSURFACEDATA& s : g_MessageSD) {
    if (&s == pSurface) return index;
    ++index;
  }
  return index;
}

// Time is checked first, so an expired message is not drawn again. Latch runs before KeepOnScreen,
// so the stored position is the unclamped one and the clamp is worked out anew each frame.
int cMessageText::Update(DDSURFACEDATA& surface, int frozen) {
  if (TimeRunsOut(frozen)) {
    ReleaseSurface();
    return 1;
  }
  Reexpand();
  int x = 0, y = 0;
  if (!Place(x, y)) {
    ReleaseSurface();
    return 1;
  }
  Latch(x, y);
  if (bKeepOnScreen) KeepOnScreen(x, y);
  Draw(surface, x, y);
  return 0;
}

bool cMessageText::TimeRunsOut(int frozen) {
  // Returns before the decrement, so nTimeLeft stands still for the other end modes and for frozen
  // frames that do not count.
  if (nEndMode != kEndByTime || (frozen && !bCountWhileFrozen)) return false;
  // A time of 30 gives 30 drawn frames, with nTimeLeft running from 29 to 0; the 31st call ends
  // the message. A time of 0 ends it on the first call.
  return --nTimeLeft < 0;
}

void cMessageText::Reexpand() {
  // The period is tested before the modulo, which would otherwise divide by zero.
  if (!bReexpand || nReexpandPeriod <= 0 || m_pScene->nFrameCounter % nReexpandPeriod != 0) return;
  if (nKind != kMessageText || !bVariables) return;
  // Starts from the source again, because strText no longer holds any tags.
  std::string text = strSource;
  ExpandTextVariables(text);
  if (text == strText) return;
  strText = std::move(text);
  int width = 0, height = 0;
  MeasureText(width, height, strText);
  // A pool surface has a fixed size, so a text of another size needs a new one; an equal size is
  // just rendered over.
  if (width != nWidth || height != nHeight) {
    nWidth = width;
    nHeight = height;
    // Taken before the release, which clears pSurface and removes the element. Inserting at the
    // same index keeps the message's place in the pool.
    const int index = PoolIndex();
    ReleaseSurface();
    AcquireSurface(index);
  }
  if (pSurface) Render(*pSurface);
}

bool cMessageText::Place(int& x, int& y) {
  const World& world = m_pScene->m_World;
  if (FollowsObject(nPlacement)) return PlaceByObject(x, y);
  if (nPlacement == kPlaceScreenBlocks) {
    x = nBlockX * kCell + nOffsetX;
    y = nBlockY * kCell + nOffsetY;
  } else if (nPlacement == kPlaceStageBlocks) {
    // Block positions are counted from the stage, margin cells included, so the scroll is
    // subtracted to get screen dots.
    x = Trunc((world.ScrollX.nMargin + nBlockX) * kCell + nOffsetX - world.ScrollX.dPos);
    y = Trunc((world.ScrollY.nMargin + nBlockY) * kCell + nOffsetY - world.ScrollY.dPos);
  } else {
    x = kScreenCentreX - (nWidth >> 1) + nOffsetX;
    y = kScreenCentreY - (nHeight >> 1) + nOffsetY;
  }
  return true;
}

bool cMessageText::PlaceByObject(int& x, int& y) {
  World& world = m_pScene->m_World;
  const cCharaBase* chara = world.FindCharaByKey(nFollowKey);
  // Without its object a text ends, while icons and timers carry on at the last stored position,
  // which is 0, 0 if the object was not found even once.
  if (!chara) {
    x = m_nObjectX;
    y = m_nObjectY;
    return nKind != kMessageText;
  }
  // The scroll loses its fraction before the subtraction: 100.5 against a scroll of 20.75 gives
  // 80.5, not 79.75.
  const int ox = Trunc(chara->dX - std::trunc(world.ScrollX.dPos));
  const int oy = Trunc(chara->dY - std::trunc(world.ScrollY.dPos));
  const cObjGeom& g = chara->geom;
  x = ox + (g.nRectW >> 1) - (nWidth >> 1) - g.nOffX + nOffsetX;
  // The self and hero modes share three layouts: above self (1) and above hero (4) both give case
  // 0. Which object is meant depends on nFollowKey alone.
  switch ((nPlacement - kPlaceAboveSelf) % 3) {
    case 0: y = oy - g.nOffY - nHeight + nOffsetY; break;
    case 1: y = oy - g.nOffY + g.nRectH + 1 + nOffsetY; break;
    default: y = oy + (g.nRectH >> 1) - g.nOffY - (nHeight >> 1) + nOffsetY; break;
  }
  m_nObjectX = x;
  m_nObjectY = y;
  return true;
}

// Fixed followers and stage-placed messages stay where they first stood on
// the screen; screen-placed ones that are not fixed move with the stage.
void cMessageText::Latch(int& x, int& y) {
  // Without bFixed, followers and stage-placed messages take the fresh position from Place every
  // frame.
  if (!PlacedOnScreen(nPlacement)) {
    if (!bFixed) return;
    if (!bLatched) {
      nLatchedX = x;
      nLatchedY = y;
      bLatched = 1;
    }
    x = nLatchedX;
    y = nLatchedY;
    return;
  }
  // A fixed screen placement needs no latch, since Place does not use the scroll for it.
  if (bFixed) return;
  const World& world = m_pScene->m_World;
  const int sx = Trunc(world.ScrollX.dPos), sy = Trunc(world.ScrollY.dPos);
  if (!bLatched) {
    // Stored in stage dots: x = 100 at scroll 40 is kept as 140, and at scroll 50 the message is
    // drawn at 90.
    nLatchedX = x + sx;
    nLatchedY = y + sy;
    bLatched = 1;
  }
  x = nLatchedX - sx;
  y = nLatchedY - sy;
}

// Never under the status bar.
void cMessageText::KeepOnScreen(int& x, int& y) const {
  // The far-edge tests begin one dot early, so a message ending one dot short of the edge is moved
  // flush with it.
  if (x < 0)
    x = 0;
  else if (x + nWidth >= kScreenWidth - 1)
    x = kScreenWidth - nWidth;
  if (y < kStatusBarH)
    y = kStatusBarH;
  else if (y + nHeight >= kScreenHeight - 1)
    y = kScreenHeight - nHeight;
}

void cMessageText::Draw(DDSURFACEDATA& surface, int x, int y) {
  // For a 30-frame popup the rise goes from 0 at nTimeLeft 29 through 1 at 26 to 7 at 0.
  const int rise = (kPopupFrames - nTimeLeft) / 4;
  switch (nKind) {
    case kMessageText: DrawText(surface, x, y); break;
    case kMessagePicture: DrawSmallIcon(surface, x, y - rise, nIconKind, nIconNumber, nIconValue); break;
    case kMessageFixedIcon:
      DDBlt(surface, x, y - rise, kIconSize, kIconSize, g_SD[kSurfAccessory], 0, kFixedIconY, kKeyed);
      break;
    default: break;
  }
}

// While it opens, the window grows from its centre for nine calls and the
// text waits.
void cMessageText::DrawText(DDSURFACEDATA& surface, int x, int y) {
  if (!pSurface) return;
  // The surface's contents were lost, so the text is rendered again before it is blitted.
  if (pSurface->bLost) {
    Render(*pSurface);
    pSurface->bLost = 0;
  }
  // An empty text shows no frame either, and its opening does not advance.
  if (strText.empty()) return;
  if (bOpening) {
    // Calls 1 to 9 draw the window at 0.1 to 0.9 of its size and return; from the tenth on the
    // text is blitted. At width 100 the first call draws 10 dots starting at x + 45. Without a
    // frame nothing is drawn during those nine calls.
    dOpening += 1;
    if (dOpening < kOpeningCalls) {
      const double s = dOpening * kOpeningStep;
      if (bWindowFrame)
        g_Font[1].DrawWindow(surface, Trunc(x + nWidth / 2 - s * nWidth / 2), Trunc(y + nHeight / 2 - s * nHeight / 2),
                             Trunc(s * nWidth), Trunc(s * nHeight));
      return;
    }
  }
  DDBlt(surface, x, y, nWidth, nHeight, *pSurface, 0, 0, kKeyed);
}

// ---- the play scene's list ----

cMessageText* cGameScene::AddMessage(const cMessageArgs& args) {
  // The list owns the message. The returned pointer stays valid until UpdateMessages or
  // RemoveMessage erases the entry.
  MessageList.push_back(std::make_unique<cMessageText>(*this, args));
  return MessageList.back().get();
}

// The pointer is just compared, so one that is not in the list changes nothing. Erasing does not
// give the surface back to the pool; ReleaseSurface is a separate call.
void cGameScene::RemoveMessage(const cMessageText* message) {
  const auto found = std::find_if(MessageList.begin(), MessageList.end(),
                                  [message](const std::unique_ptr<cMessageText>& m) { return m.get() == message; });
  if (found != MessageList.end()) MessageList.erase(found);
}

void cGameScene::UpdateMessages(int frozen) {
  // Erasing yields the next iterator, so no message is skipped. Messages are drawn in the order
  // they were added, later ones on top.
  for (auto it = MessageList.begin(); it != MessageList.end();)
    it = (*it)->Update(BackBuffer, frozen) ? MessageList.erase(it) : std::next(it);
}
