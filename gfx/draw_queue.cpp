/*
 * Collects blits between BeginDrawQueue and its matching FlushDrawQueue, then draws neighbours
 * that share target, source and state as one run of quads. DDSubmitDrawItem records each blit with
 * the draw state of that moment; DrawCollected later cuts the list into runs and draws them.
 * Nested brackets only raise and lower a level, so the outermost flush does the drawing.
 * Submission order is kept unless grouping is on, which sorts the items by the order their sources
 * were registered in.
 */
#include <algorithm>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/render.h"

DDDRAWQUEUE g_DrawQueue;

namespace {

constexpr std::int32_t kGroupStep = 100000;

// A run sets its target, texture and stages once, so all of these must agree; only the rectangles
// may differ.
bool SameRun(const DDDRAWITEM& a, const DDDRAWITEM& b) {
  return a.lpTarget == b.lpTarget && a.lpSource == b.lpSource && a.dwFlags == b.dwFlags &&
         a.dwDrawColor == b.dwDrawColor && a.dwColorOp == b.dwColorOp && a.dwAlphaOp == b.dwAlphaOp;
}

// The run holds at least the item at begin, so the flush loop always advances. Items A A B from 0
// end at 2, then B alone ends at 3; kMaxRunQuads cuts a longer run.
std::size_t RunEnd(const std::vector<DDDRAWITEM>& items, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < items.size() && end - begin < kMaxRunQuads && SameRun(items[begin], items[end])) ++end;
  return end;
}

std::vector<DDVERTEX> RunVertices(const std::vector<DDDRAWITEM>& items, std::size_t begin, std::size_t end) {
  std::vector<DDVERTEX> vertices(4 * (end - begin));
  // Vertices are counted from the start of the run: item begin + 2 fills places 8 to 11.
  for (std::size_t i = begin; i < end; ++i) {
    const DDDRAWITEM& it = items[i];
    DDMakeQuad(&vertices[4 * (i - begin)], static_cast<float>(it.x), static_cast<float>(it.y), static_cast<float>(it.w),
               static_cast<float>(it.h), static_cast<float>(it.sx), static_cast<float>(it.sy),
               static_cast<float>(it.sw), static_cast<float>(it.sh), static_cast<float>(it.lpSource->nTexWidth),
               static_cast<float>(it.lpSource->nTexHeight), it.dwDrawColor);
  }
  return vertices;
}

// Draws items [begin, end) of one run; returns where the flush goes on (the
// run's second item when the run could not start).
std::size_t DrawRun(const std::vector<DDDRAWITEM>& items, std::size_t begin, std::size_t end) {
  const DDDRAWITEM& first = items[begin];
  auto setStages = [&] {
    // Every item gets its pre-clear before the stage states are set, so the states set last are
    // the ones the run draws with.
    for (std::size_t i = begin; i < end; ++i)
      DDPreClearKeyed(*first.lpTarget, *first.lpSource, first.dwFlags, items[i].x, items[i].y, items[i].w, items[i].h);
    DDSetBlitStageStates(first.lpSource->lpDT->lpTexture, first.dwColorOp, first.dwAlphaOp);
  };
  // A run that could not start loses only its first item; the others are tried again as a new run.
  return DDDrawQuadRun(*first.lpTarget, RunVertices(items, begin, end), setStages) == kQuadRunNotStarted ? begin + 1
                                                                                                         : end;
}

// Draws what is collected and empties the items; the rest of the queue stays.
void DrawCollected() {
  // Without a device the items stay queued, because this returns before they are taken out.
  if (!lpDTCon || !lpDevice || g_DrawQueue.items.empty()) return;
  // Taken out first: whatever a draw below calls finds nothing pending.
  std::vector<DDDRAWITEM> items;
  items.swap(g_DrawQueue.items);
  // The stable sort keeps submission order within a group, and unregistered sources, group 0, come
  // first: groups 2 0 1 2 are drawn as 0 1 2 2.
  if (g_DrawQueue.bGrouping)
    std::stable_sort(items.begin(), items.end(),
                     [](const DDDRAWITEM& a, const DDDRAWITEM& b) { return a.nGroup < b.nGroup; });
  for (std::size_t i = 0; i < items.size();) i = DrawRun(items, i, RunEnd(items, i));
}

void ResetQueue() {
  g_DrawQueue.items.clear();
  g_DrawQueue.groups.clear();
  g_DrawQueue.nSequence = 0;
  g_DrawQueue.bOn = false;
  g_DrawQueue.nLevel = 0;
}

// The place of a source in the group table + 1, 0 when not registered.
std::int32_t GroupOf(const DDSURFACEDATA* source, std::int32_t* base) {
  const auto& groups = g_DrawQueue.groups;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].first == source) {
      *base = groups[i].second;
      return static_cast<std::int32_t>(i + 1);
    }
  *base = 0;
  return 0;
}

}  // namespace

// The level counts open brackets: Begin, Begin, Flush, Flush gives 1, 2, 1, and the last call
// draws.
void BeginDrawQueue(bool grouping) {
  if (!lpDTCon) return;
  if (g_DrawQueue.bOn) {
    // An inner bracket keeps what the outer one collected and its grouping.
    ++g_DrawQueue.nLevel;
    return;
  }
  ResetQueue();
  g_DrawQueue.bOn = true;
  g_DrawQueue.bGrouping = grouping;
  g_DrawQueue.nLevel = 1;
}

void RegisterDrawQueueGroup(DDSURFACEDATA& source) {
  if (!lpDTCon || !g_DrawQueue.bOn || !g_DrawQueue.bGrouping) return;
  // Items hold resolved sources, so the group is the texture actually drawn.
  DDSURFACEDATA* resolved = &source;
  DDResolveAlias(&resolved);
  DDMapBackBuffer(&resolved);
  std::int32_t base = 0;
  // Registering a source again keeps its first place, and so its place in the drawing order.
  if (GroupOf(resolved, &base)) return;
  const auto n = static_cast<std::int64_t>(g_DrawQueue.groups.size());
  g_DrawQueue.groups.emplace_back(resolved, static_cast<std::int32_t>((n + 1) * kGroupStep));
}

void FlushDrawQueue() {
  if (lpDTCon && g_DrawQueue.bOn && g_DrawQueue.nLevel > 1) {
    --g_DrawQueue.nLevel;
    return;
  }
  if (lpDTCon) DrawCollected();
  ResetQueue();
}

// The bracket, its groups and the sequence stay as they are, so collecting goes on after an early
// draw.
void DDFlushPendingDraws() { DrawCollected(); }

void DDSubmitDrawItem(DDSURFACEDATA& target, DDSURFACEDATA& source, int x, int y, int w, int h, int sx, int sy, int sw,
                      int sh, DWORD flags) {
  // Drawing follows lpDT and its texture without a test, so a source lacking either is dropped
  // here.
  if (!source.lpDT || !source.lpDT->lpTexture) return;
  DDDRAWITEM item;
  std::int32_t base = 0;
  item.nGroup = g_DrawQueue.bGrouping ? GroupOf(&source, &base) : 0;
  item.nKey = static_cast<std::int32_t>(std::int64_t{base} + g_DrawQueue.nSequence);
  // The item keeps pointers, so both surfaces must stay alive and in place until the queue is
  // drawn.
  item.lpTarget = &target;
  item.lpSource = &source;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.sx = sx;
  item.sy = sy;
  item.sw = sw;
  item.sh = sh;
  item.dwFlags = flags;
  // Colour and stage operations are copied now; changing them later does not alter a blit already
  // queued.
  item.dwDrawColor = lpDTCon->dwDrawColor;
  item.dwColorOp = lpDTCon->dwColorOp;
  item.dwAlphaOp = lpDTCon->dwAlphaOp;
  g_DrawQueue.items.push_back(item);
  ++g_DrawQueue.nSequence;
}
