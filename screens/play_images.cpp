/*
 * Fills the play scene's image vectors from the database's records and draws two derived images,
 * the padded shot cells and the view mask. Each loader empties its set with ClearSet, then has
 * LoadRecord append a fixed number of surfaces for each record, so that a surface's index follows
 * from its record number and its form. Surfaces and descriptors grow in step and share that index.
 * Later forms of a record point at earlier ones by address, which ties the loaders to the capacity
 * reserved beforehand.
 */
#include "screens/play_images.h"

#include <cstddef>
#include <string>
#include <utility>

#include "core/error_box.h"
#include "core/log.h"
#include "data/database.h"
#include "data/resource_records.h"
#include "gfx/blit.h"
#include "gfx/blit_flags.h"
#include "gfx/device.h"
#include "gfx/geometry_effects.h"
#include "gfx/render.h"
#include "gfx/surface_create.h"
#include "platform/video/screen_geometry.h"

std::vector<DDSURFACEDATA> g_CharaBmpSD;
std::vector<DDSURFACEINFO> g_CharaBmpInfo;
std::vector<DDSURFACEDATA> g_SwordSD;
std::vector<DDSURFACEINFO> g_SwordInfo;
std::vector<DDSURFACEDATA> g_EffectSD;
std::vector<DDSURFACEINFO> g_EffectInfo;
std::list<DDSURFACEDATA> g_PictureSD;
std::list<DDSURFACEINFO> g_PictureInfo;
std::list<DDSURFACEDATA> g_MessageSD;
std::list<DDSURFACEINFO> g_MessageInfo;

namespace {

constexpr int kShotCellColumns = 8;
constexpr int kShotCellRows = 30;
constexpr int kViewMaskColour = 16;

// One surface of a record's set: which of the record's files, where it lives,
// whether Direct3D draws it through an earlier surface of the set (its
// alias, -1 none) and whether it is mirrored per cell.
struct SetSurface {
  int nFile;  // 0 first file, 1 second file
  int bSystemMemory;
  // Counts within the record's own forms, not within the whole vector; LoadRecord adds the
  // record's first index.
  int nAlias;
  int bMirrored;
};

// The order fixes the indices that callers use: for the second loaded record, indices 4 to 7 are
// plain, mirrored, system-memory plain and system-memory mirrored. The mirrored forms alias the
// plain one as well.
constexpr SetSurface kCharaBitmapSet[] = {{0, 0, -1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 1, 0, 1}};
// The system-memory forms alias the form made from the same file: 2 goes to 0, and 3 goes to 1.
constexpr SetSurface kSwordSet[] = {{0, 0, -1, 0}, {1, 0, -1, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}};
constexpr SetSurface kEffectSet[] = {{0, 0, -1, 0}, {0, 1, 0, 0}};

struct ImageSet {
  std::vector<DDSURFACEDATA>& surfaces;
  std::vector<DDSURFACEINFO>& infos;
  const char* lpFailure;  // "%s" takes the file name
};

// `reserve` must cover every surface the loader will append, since a reallocation would leave the
// alias pointers dangling.
void ClearSet(const ImageSet& set, std::size_t reserve) {
  DDReleaseSurfaceVector(set.surfaces);
  set.surfaces.clear();
  set.infos.clear();
  // The records must not move once made: aliases and the restore list point at them.
  set.surfaces.reserve(reserve);
  set.infos.reserve(reserve);
}

// The surfaces of one record, appended to the set.
template <std::size_t N>
void LoadRecord(const ImageSet& set, const SetSurface (&forms)[N], const std::string (&files)[2], int mirrorWidth) {
  const bool direct3D = g_DDInitParams.bDirect3D != 0;
  // Taken before anything is appended, so it is the index of this record's form 0.
  const std::size_t first = set.surfaces.size();
  for (const SetSurface& form : forms) {
    DDSURFACEINFO info;
    info.strPath = files[form.nFile];
    info.bColorKey = 1;
    info.bSystemMemory = form.bSystemMemory;
    // Only Direct3D gets alias-only surfaces; otherwise each form is created in full, though
    // lpAlias is still set below.
    info.bAliasOnly = direct3D && form.nAlias >= 0;
    // Width 0 stands for an unmirrored form.
    info.nMirrorWidth = form.bMirrored ? mirrorWidth : 0;
    set.infos.push_back(info);
    set.surfaces.emplace_back();
    DDSURFACEDATA& surface = set.surfaces.back();
    const HRESULT code = DDCreateSurfaceFromFile(surface, info.strPath.c_str(), info.bColorKey, g_DDInitParams.nBpp,
                                                 info.bSystemMemory, info.nD3DMemoryType, info.bAliasOnly,
                                                 info.bKeepPixelMap, info.nMirrorWidth, info.nMirrorHeight, 0);
    // A failed file keeps its slot in both vectors, so the indices of later records do not shift.
    if (!DDCheckSurfaceResult(code)) ErrorLogPrint(set.lpFailure, info.strPath.c_str());
    if (form.nAlias >= 0) surface.lpAlias = &set.surfaces[first + static_cast<std::size_t>(form.nAlias)];
  }
}

std::string GamePath(const std::string& stored) {
  std::string path;
  ResourceGamePath(stored, path);
  return path;
}

// While the cells are made in the middle of a frame, what the frame has
// queued and batched and its draw state wait aside, so that the cells come
// out as they would before any drawing.
class FrameDrawsAside {
 public:
  // The exchange leaves the global queue and batch empty for the work done during this object's
  // lifetime.
  FrameDrawsAside() : m_Queue(std::exchange(g_DrawQueue, {})), m_Fills(std::exchange(g_FillBatch, {})) {
    if (!lpDTCon) return;
    m_dwColor = lpDTCon->dwDrawColor;
    m_dwColorOp = lpDTCon->dwColorOp;
    m_dwAlphaOp = lpDTCon->dwAlphaOp;
    DDResetDrawColor();
    DDResetColorOp();
    DDResetAlphaOp();
  }
  ~FrameDrawsAside() {
    // The saved contents replace whatever the globals hold by then.
    g_DrawQueue = std::move(m_Queue);
    g_FillBatch = std::move(m_Fills);
    if (!lpDTCon) return;
    lpDTCon->dwDrawColor = m_dwColor;
    lpDTCon->dwColorOp = m_dwColorOp;
    lpDTCon->dwAlphaOp = m_dwAlphaOp;
  }
  FrameDrawsAside(const FrameDrawsAside&) = delete;
  FrameDrawsAside& operator=(const FrameDrawsAside&) = delete;

 private:
  DDDRAWQUEUE m_Queue;
  DDFILLBATCH m_Fills;
  DWORD m_dwColor = 0;
  D3DTEXTUREOP m_dwColorOp = D3DTOP_MODULATE;
  D3DTEXTUREOP m_dwAlphaOp = D3DTOP_MODULATE;
};

}  // namespace

void PadShotCells(DDSURFACEDATA& cells, DDSURFACEDATA& sheet) {
  // Must come before the first draw and live to the end of the function, because its destructor
  // brings the frame's state back.
  const FrameDrawsAside aside;
  DDFillSurface(cells, 0);
  // Cells lie 32 apart, with 8 dots of margin on each side of the 16-dot picture. Column 1, row 2
  // goes from (16, 32) on the sheet to (40, 72).
  for (int c = 0; c < kShotCellColumns; ++c)
    for (int r = 0; r < kShotCellRows; ++r) DDBlt(cells, 8 + 32 * c, 8 + 32 * r, 16, 16, sheet, 16 * c, 16 * r, kKeyed);
}

void LoadCharaBitmapImages(const cDatabase& db) {
  const ImageSet set{g_CharaBmpSD, g_CharaBmpInfo, "専用bmp %s 読み込み失敗！"};
  const std::size_t n = db.vecBmpCharaExcs.size();
  // The test keeps n - 1 from wrapping round when the list is empty, as the size is unsigned.
  ClearSet(set, n > 1 ? 4 * (n - 1) : 0);
  // Record 0 is skipped, so record i starts at surface 4 * (i - 1).
  for (std::size_t i = 1; i < n; ++i) {
    const cBmpCharaExcDef& entry = db.vecBmpCharaExcs[i];
    const std::string path = GamePath(entry.strFile);
    const std::string files[2] = {path, path};
    LoadRecord(set, kCharaBitmapSet, files, entry.CellEdge());
  }
}

void LoadSwordImageSet(const cDatabase& db) {
  const ImageSet set{g_SwordSD, g_SwordInfo, "ソード %s 読み込み失敗！"};
  // Sword types count from 0 with no record skipped, so type i starts at surface 4 * i.
  ClearSet(set, 4 * db.vecSwordTypes.size());
  for (const cSwordTypeDef& sword : db.vecSwordTypes) {
    const std::string files[2] = {GamePath(sword.strFile), GamePath(sword.strFile2)};
    LoadRecord(set, kSwordSet, files, 0);
  }
}

void LoadEffectImageSet(const cDatabase& db) {
  const ImageSet set{g_EffectSD, g_EffectInfo, "エフェクト %s 読み込み失敗！"};
  const std::size_t n = db.vecEffects.size();
  ClearSet(set, n > 1 ? 2 * (n - 1) : 0);
  for (std::size_t i = 1; i < n; ++i) {
    const std::string path = GamePath(db.vecEffects[i].strFile);
    const std::string files[2] = {path, path};
    LoadRecord(set, kEffectSet, files, 0);
  }
}

void ReleasePlayImages() {
  for (std::vector<DDSURFACEDATA>* surfaces : {&g_CharaBmpSD, &g_SwordSD, &g_EffectSD}) {
    DDReleaseSurfaceVector(*surfaces);
    surfaces->clear();
  }
  g_CharaBmpInfo.clear();
  g_SwordInfo.clear();
  g_EffectInfo.clear();
}

bool CreateViewRangeMask(DDSURFACEDATA& mask, DDSURFACEDATA& work, int range, int shape) {
  DDReleaseSurface(&mask);
  DDReleaseSurface(&work);
  const int r = range;
  // Half the mask is r plus a full screen in each direction, so it still covers the whole screen
  // when its centre is placed anywhere on it. With r = 100 it is 1480 x 1160, centred at (740,
  // 580).
  if (!DDCreateSurface(mask, 2 * r + 2 * kScreenWidth, 2 * r + 2 * kScreenHeight, 1, 1, 0, 0, 0)) {
    OutOfMemoryExit();
    return false;
  }
  DDFillSurface(mask, kViewMaskColour);
  // With no hole to cut, `work` stays released.
  if (r == 0) return true;
  const int cx = mask.nWidth >> 1;
  const int cy = mask.nHeight >> 1;
  if (shape == 1 || shape == 2) {
    // `work` is a square just large enough for the circle, filled with colour 0 and copied through
    // the round shape to cut the hole.
    if (!DDCreateSurface(work, 2 * r, 2 * r, 1, 1, 0, 0, 0)) {
      OutOfMemoryExit();
      return false;
    }
    // Palette colour 0 is the transparent colour in every back end.
    DDFillSurface(work, 0);
    BltCircle(mask, cx, cy, r, r, r, 1, work, r, r, kOpaque);
    return true;
  }
  DDFillRect(mask, cx - r, cy - r, 2 * r, 2 * r, 0);
  return true;
}

namespace {

// The sign is tested before the cast, which would turn a negative index into a huge one. The
// pointer holds only until the set is loaded again or released.
DDSURFACEDATA* SurfaceAt(std::vector<DDSURFACEDATA>& surfaces, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < surfaces.size() ? &surfaces[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

}  // namespace

DDSURFACEDATA* CharaBitmapSurface(int index) { return SurfaceAt(g_CharaBmpSD, index); }

DDSURFACEDATA* SwordImageSurface(int index) { return SurfaceAt(g_SwordSD, index); }
