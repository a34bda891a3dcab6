#include "data/stage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "data/common_palette.h"
#include "data/flow_data.h"
#include "data/text_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

cStage g_Stage;
cStage g_StageSnapshot;

namespace {

// One registered setting: an int32 or a double member, the first version
// whose files hold it, and its value in a new stage.
struct StageSetting {
  std::int32_t cStage::*pInt;
  double cStage::*pDouble;
  std::int32_t nSince;
  double dDefault;
};

constexpr StageSetting I(std::int32_t cStage::*p, double def = 0, std::int32_t since = 0) {
  return StageSetting{p, nullptr, since, def};
}
constexpr StageSetting D(double cStage::*p, double def = 0) { return StageSetting{nullptr, p, 0, def}; }

// The settings in file order.
const StageSetting kSettings[] = {
    I(&cStage::nWidth),
    I(&cStage::nUnused2),
    I(&cStage::nUnused3),
    I(&cStage::nHeight),
    I(&cStage::bLimitLeft),
    I(&cStage::bLimitRight),
    I(&cStage::bLimitTop),
    I(&cStage::bLimitBottom),
    I(&cStage::nLimitLeft),
    I(&cStage::nLimitRight),
    I(&cStage::nLimitTop),
    I(&cStage::nLimitBottom),
    I(&cStage::nFrameRate, 60),
    I(&cStage::bTimeLimit),
    I(&cStage::nTimeLimit, 200),
    I(&cStage::nTimeWarning, 20),
    I(&cStage::bAutoScrollX),
    I(&cStage::bAutoScrollY),
    I(&cStage::nAutoScrollSpeedX),
    I(&cStage::nAutoScrollSpeedY),
    D(&cStage::dGravity, 0.4),
    I(&cStage::nHitLevel, 10),
    I(&cStage::nContactChecks),
    I(&cStage::nMusic),
    I(&cStage::bMusicLoop, 0, 166),
    I(&cStage::bMusicContinues, 0, 199),
    I(&cStage::bLayeredDraw, 1),
    I(&cStage::bTakeOverPlayer),
    I(&cStage::bStorePlayer),
    I(&cStage::bStatusBar, 1, 183),
    I(&cStage::bAutoResult, 0, 184),
    I(&cStage::bStageBanner),
    I(&cStage::bSecondBanner, 1, 225),
    I(&cStage::bResultImage, 1),
    I(&cStage::bGameOverImage, 1),
    // The player's geometry.
    I(&cStage::nPlayerBodyW, 16, 200),
    I(&cStage::nPlayerBodyH, 24, 200),
    I(&cStage::nPlayerFlyBodyW, 16, 200),
    I(&cStage::nPlayerFlyBodyH, 16, 200),
    I(&cStage::nPlayerHitW, 16),
    I(&cStage::nPlayerHitH, 24),
    I(&cStage::nPlayerFlyHitW, 16, 155),
    I(&cStage::nPlayerFlyHitH, 16, 155),
    I(&cStage::nPlayerAttackW, 12),
    I(&cStage::nPlayerAttackH, 8),
    I(&cStage::nPlayerPickupW, 16),
    I(&cStage::nPlayerPickupH, 16),
    I(&cStage::bPlayerBodyBottom, 1, 200),
    I(&cStage::bPlayerFlyBodyBottom, 0, 200),
    I(&cStage::bPlayerHitBottom, 1, 155),
    I(&cStage::bPlayerFlyHitBottom, 0, 155),
    I(&cStage::nPlayerBodyShow, 0, 200),
    I(&cStage::nPlayerHitShow),
    I(&cStage::nPlayerAttackShow),
    I(&cStage::nPlayerPickupShow),
    I(&cStage::nPlayerBodyColour, 0, 200),
    I(&cStage::nPlayerHitColour),
    I(&cStage::nPlayerAttackColour),
    I(&cStage::nPlayerPickupColour),
    // The stage characters' geometry.
    I(&cStage::nCharaBodyW, 16, 200),
    I(&cStage::nCharaBodyH, 24, 200),
    I(&cStage::nCharaFlyBodyW, 16, 200),
    I(&cStage::nCharaFlyBodyH, 16, 200),
    I(&cStage::nCharaHitW, 12),
    I(&cStage::nCharaHitH, 24),
    I(&cStage::nCharaFlyHitW, 12, 155),
    I(&cStage::nCharaFlyHitH, 16, 155),
    I(&cStage::nCharaAttackW, 30),
    I(&cStage::nCharaAttackH, 30),
    I(&cStage::bCharaBodyBottom, 1, 200),
    I(&cStage::bCharaFlyBodyBottom, 0, 200),
    I(&cStage::bCharaHitBottom, 1, 155),
    I(&cStage::bCharaFlyHitBottom, 0, 155),
    // Items and shots.
    I(&cStage::nItemBoxW, 28),
    I(&cStage::nItemBoxH, 28),
    I(&cStage::nPlayerShotW, 16),
    I(&cStage::nPlayerShotH, 16),
    I(&cStage::nUnused78, 16),
    I(&cStage::nUnused79, 16),
    I(&cStage::nCpuShotW, 16),
    I(&cStage::nCpuShotH, 16),
    I(&cStage::nUnused82, 16),
    I(&cStage::nUnused83, 16),
    I(&cStage::nUnused84, 1),
    I(&cStage::nExtentX),
    I(&cStage::nExtentY),
    // Derived by SetGameSpeed.
    I(&cStage::nSubSteps),
    D(&cStage::dSubSteps),
    D(&cStage::dSubSteps2),
    D(&cStage::dSpeedLimit),
    D(&cStage::dGravityStep),
    D(&cStage::dSpeedLimitStep),
    I(&cStage::nSubSteps8),
    // Contacts.
    I(&cStage::bOnScreenOnly, 1),
    I(&cStage::nPlayerRehit, 30),
    I(&cStage::nPlayerInvincible),
    I(&cStage::nCpuRehit, 30),
    I(&cStage::nCpuInvincible),
};

// What a setting that an older file lacks becomes.
struct OlderValue {
  std::int32_t cStage::*pInt;
  std::int32_t nSince;
  std::int32_t nValue;
};
const OlderValue kOlderValues[] = {
    {&cStage::bMusicLoop, 166, 1},           {&cStage::bMusicContinues, 199, 0},
    {&cStage::bStatusBar, 183, 1},           {&cStage::bAutoResult, 184, 0},
    {&cStage::bSecondBanner, 225, 0},        {&cStage::nPlayerBodyW, 200, 16},
    {&cStage::nPlayerBodyH, 200, 24},        {&cStage::nPlayerFlyBodyW, 200, 16},
    {&cStage::nPlayerFlyBodyH, 200, 16},     {&cStage::bPlayerBodyBottom, 200, 1},
    {&cStage::bPlayerFlyBodyBottom, 200, 0}, {&cStage::bPlayerHitBottom, 155, 0},
    {&cStage::bPlayerFlyHitBottom, 155, 0},  {&cStage::nPlayerBodyShow, 200, 0},
    {&cStage::nPlayerBodyColour, 200, 5},    {&cStage::nCharaBodyW, 200, 16},
    {&cStage::nCharaBodyH, 200, 30},         {&cStage::nCharaFlyBodyW, 200, 16},
    {&cStage::nCharaFlyBodyH, 200, 30},      {&cStage::bCharaBodyBottom, 200, 1},
    {&cStage::bCharaFlyBodyBottom, 200, 1},  {&cStage::bCharaHitBottom, 155, 0},
    {&cStage::bCharaFlyHitBottom, 155, 0},
};

// Flying hit boxes that older files lack are copies of the ground ones.
struct OlderCopy {
  std::int32_t cStage::*pTo;
  std::int32_t cStage::*pFrom;
  std::int32_t nSince;
};
const OlderCopy kOlderCopies[] = {
    {&cStage::nPlayerFlyHitW, &cStage::nPlayerHitW, 155},
    {&cStage::nPlayerFlyHitH, &cStage::nPlayerHitH, 155},
    {&cStage::nCharaFlyHitW, &cStage::nCharaHitW, 155},
    {&cStage::nCharaFlyHitH, &cStage::nCharaHitH, 155},
};

// A setting held to -nMax..nMax when a stage is normalised.
struct StageBound {
  std::int32_t cStage::*pInt;
  std::int32_t nMax;
};

// Box sizes in dots: a box offset is two sizes and 64 dots at most, which
// times the largest giant scale (128) plus a map position (below 2^25)
// stays far inside int32.
constexpr std::int32_t kMaxBoxDots = 1 << 16;
// Scroll limits in blocks: beyond any map, and 32 dots a block plus the
// margin stays inside int32.
constexpr std::int32_t kMaxLimitBlocks = 1 << 19;
// Box display colours (0..7 in use): 208 + 4 x colour stays inside int32.
constexpr std::int32_t kMaxBoxColour = 1 << 16;
// Extra stage length in dots: no map is longer than 2^24 dots.
constexpr std::int32_t kMaxExtentDots = 1 << 24;

constexpr StageBound Box(std::int32_t cStage::*p) { return StageBound{p, kMaxBoxDots}; }

const StageBound kBounds[] = {
    Box(&cStage::nPlayerBodyW),
    Box(&cStage::nPlayerBodyH),
    Box(&cStage::nPlayerFlyBodyW),
    Box(&cStage::nPlayerFlyBodyH),
    Box(&cStage::nPlayerHitW),
    Box(&cStage::nPlayerHitH),
    Box(&cStage::nPlayerFlyHitW),
    Box(&cStage::nPlayerFlyHitH),
    Box(&cStage::nPlayerAttackW),
    Box(&cStage::nPlayerAttackH),
    Box(&cStage::nPlayerPickupW),
    Box(&cStage::nPlayerPickupH),
    Box(&cStage::nCharaBodyW),
    Box(&cStage::nCharaBodyH),
    Box(&cStage::nCharaFlyBodyW),
    Box(&cStage::nCharaFlyBodyH),
    Box(&cStage::nCharaHitW),
    Box(&cStage::nCharaHitH),
    Box(&cStage::nCharaFlyHitW),
    Box(&cStage::nCharaFlyHitH),
    Box(&cStage::nCharaAttackW),
    Box(&cStage::nCharaAttackH),
    Box(&cStage::nItemBoxW),
    Box(&cStage::nItemBoxH),
    Box(&cStage::nPlayerShotW),
    Box(&cStage::nPlayerShotH),
    Box(&cStage::nCpuShotW),
    Box(&cStage::nCpuShotH),
    {&cStage::nLimitLeft, kMaxLimitBlocks},
    {&cStage::nLimitRight, kMaxLimitBlocks},
    {&cStage::nLimitTop, kMaxLimitBlocks},
    {&cStage::nLimitBottom, kMaxLimitBlocks},
    {&cStage::nPlayerBodyColour, kMaxBoxColour},
    {&cStage::nPlayerHitColour, kMaxBoxColour},
    {&cStage::nPlayerAttackColour, kMaxBoxColour},
    {&cStage::nPlayerPickupColour, kMaxBoxColour},
    {&cStage::nExtentX, kMaxExtentDots},
    {&cStage::nExtentY, kMaxExtentDots},
};

// The map size the scroll limits are lowered into: a stage that was not
// read may hold any size, and its limits must stay bounded too.
std::int32_t LimitBase(std::int32_t blocks) { return std::clamp(blocks, 0, kMaxStageBlocks); }

// A new stage's rules: edge flags and margins.
const std::int32_t kRuleDefaults[kScreenOutRuleCount][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 10}};

constexpr std::int32_t kOldTextCount = 1000;  // files before 754 always hold this many

// A placed list: an int32 count, then per entry an ignored int32 and the
// definition (at least 12 bytes).
template <class T>
void ReadPlacedEntry(T& d, DataFile& file, const DefContext& ctx) {
  std::int32_t ignored = 0;
  if (file.ReadInt32(ignored)) d.Read(file, ctx);
}

template <class T>
bool LoadPlaced(std::vector<T>& list, DataFile& file, const DefContext& ctx) {
  std::int32_t count = 0;
  if (!ReadListCount(file, 12, count)) return false;
  // Placed objects name only the palettes, read before them: they can grow
  // one by one.
  return ReadEntries(list, count, file, [&file, &ctx](T& d) { ReadPlacedEntry(d, file, ctx); });
}

// --- placed blocks of the plain form ---

// A run of block fields that follow one another in the file and, as the
// compiler lays out cBlockData, in memory with no gap between them: their
// bytes are copied in one go.
template <auto First, auto... Rest>
struct FieldRun {
  static constexpr std::size_t kCount = 1 + sizeof...(Rest);
  static constexpr std::size_t kBytes =
      sizeof(std::declval<cBlockData&>().*First) + (sizeof(std::declval<cBlockData&>().*Rest) + ... + 0);

  // Calls `f` with each member of the run, in order.
  template <class F>
  static void ForEach(cBlockData& d, F&& f) {
    f(d.*First);
    (f(d.*Rest), ...);
  }
  // True when the members lie back to back in `d`.
  static bool Adjoining(cBlockData& d) {
    const char* next = reinterpret_cast<const char*>(&(d.*First));
    bool adjoining = true;
    ForEach(d, [&next, &adjoining](auto& member) {
      adjoining = adjoining && reinterpret_cast<const char*>(&member) == next;
      next += sizeof member;
    });
    return adjoining;
  }
  static void Copy(cBlockData& d, const char* from) { DataFile::CopyBytes(&(d.*First), from, kBytes); }
};

// The block fields in the order a version registers them, known here so
// that a plain block's fields are copied without walking its layout, a run
// at a time.
template <class... Runs>
struct FixedBlockFields {
  static constexpr std::size_t kCount = (Runs::kCount + ...);
  static constexpr std::size_t kBytes = (Runs::kBytes + ...);

  // True when `version` registers exactly these fields and the name alone,
  // and each run lies in memory as one.
  static bool Registered(std::int32_t version) {
    cBlockData probe;
    probe.RegisterFields(version);
    const std::vector<cFieldDesc>& fields = probe.FieldDescs();
    const std::vector<cStringDesc>& strings = probe.StringDescs();
    if (fields.size() != kCount || strings.size() != 1 || strings[0].pointer != &probe.strName) return false;
    if (!(Runs::Adjoining(probe) && ...)) return false;
    std::size_t i = 0;
    bool same = true;
    auto check = [&fields, &i, &same](auto& member) {
      const cFieldDesc& d = fields[i++];
      same = same && d.pointer == &member && d.count == 1 && static_cast<std::size_t>(d.size) == sizeof member;
    };
    (Runs::ForEach(probe, check), ...);
    return same;
  }

  static void Copy(cBlockData& d, const char* from) { ((Runs::Copy(d, from), from += Runs::kBytes), ...); }
};

// Split where the file's next field would need a gap before it in memory.
using BlockFields = FixedBlockFields<
    FieldRun<&cBlockData::nTemplateKind, &cBlockData::nTemplateIndex, &cBlockData::nCondMode, &cBlockData::bAppearOnce,
             &cBlockData::nGraphic, &cBlockData::nGraphicSource>,
    FieldRun<&cBlockData::nGraphicSub, &cBlockData::bFrontLayer, &cBlockData::bNotDrawn, &cBlockData::bMarkDisplay>,
    FieldRun<&cBlockData::nMark, &cBlockData::nHit, &cBlockData::nPassThrough, &cBlockData::nStandEffect>,
    FieldRun<&cBlockData::nStandValue, &cBlockData::nItemSource>,
    FieldRun<&cBlockData::nItemIndex, &cBlockData::bProtected>>;

// Where the pieces of a plain placed block lie: the ignored word, a record
// with every field and one string, the position, the inheritance flags and
// no conditions. Any other entry, broken ones included, is read the general
// way, which makes every check.
struct PlainBlock {
  const char* fields = nullptr;
  const char* name = nullptr;
  std::size_t nameBytes = 0;  // 0: the empty string (its length word alone)
  const char* position = nullptr;
  const char* flags = nullptr;
  std::size_t flagCount = 0;
  std::size_t total = 0;
};

// Finds the next entry's pieces without taking anything; false when it is
// not plain or not all there.
bool FindPlainBlock(DataFile& file, PlainBlock& b) {
  // The ignored word, the field count, the fields, the string count and
  // the name's length: all there before any of them is looked at.
  constexpr std::size_t kHead = 16 + BlockFields::kBytes;
  // Looked at where it lies whole in memory: an entry that does not (a long
  // name, the end of a file's window) is read the general way.
  constexpr std::size_t kLookAhead = 512;
  file.Fill(kLookAhead);
  const char* const start = file.Peek();
  const std::size_t size = file.IsBroken() ? 0 : file.Available();
  if (size < kHead) return false;
  auto word = [start](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, start + at, 4);
    return v;
  };
  const std::int32_t length = word(kHead - 4);
  if (word(4) != static_cast<std::int32_t>(BlockFields::kCount) || word(kHead - 8) != 1 || length < 1) return false;
  b.fields = start + 8;
  b.name = start + kHead;
  b.nameBytes = length == 1 ? 0 : static_cast<std::size_t>(length);
  // The position and the flag count after the name (the sums are far from
  // overflowing: each count is below 2^31).
  std::size_t at = kHead + b.nameBytes;
  if (size < at + 8) return false;
  b.position = start + at;
  const std::int32_t flags = word(at + 4);
  at += 8;
  if (flags < 0 || size < at + static_cast<std::size_t>(flags) + 4) return false;
  b.flags = start + at;
  b.flagCount = static_cast<std::size_t>(flags);
  at += b.flagCount;
  if (word(at) != 0) return false;  // conditions
  b.total = at + 4;
  return true;
}

// ScanText for a plain block's name: most names are short, and one whose
// 4 to 16 bytes are followed by the rest of its entry can be looked at as
// one 16-byte load (the bytes past it are masked off).
std::size_t ScanName(const char* text, std::size_t n, bool& hasCR) {
#if defined(__SSE2__)
  if (n >= 4 && n <= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const auto marks = [bytes](char c) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    };
    const unsigned zeros = marks(0) & ((1u << n) - 1);
    const std::size_t length = zeros ? static_cast<std::size_t>(std::countr_zero(zeros)) : n;
    if (marks('\r') & ((1u << length) - 1)) hasCR = true;
    return length;
  }
#endif
  return ScanText(text, n, hasCR);
}

// Takes a plain entry into a block built in place at the end of the list,
// as cBlockData::Read would read it into a fresh one. Flattened, so that the
// block's construction is compiled with the copies that follow it and the
// defaults they overwrite are not stored first.
[[gnu::flatten]] cBlockData& AppendPlainBlock(std::vector<cBlockData>& list, DataFile& file, const PlainBlock& b,
                                              const DefContext& ctx) {
  file.Take(b.total);
  bool hasCR = false;
  const std::size_t length = b.nameBytes ? ScanName(b.name, b.nameBytes, hasCR) : 0;
  cBlockData& d = list.emplace_back(std::string_view(b.name, length));
  if (hasCR && g_bStripCR) std::erase(d.strName, '\r');
  BlockFields::Copy(d, b.fields);
  std::memcpy(&d.nColumn, b.position, 2);
  std::memcpy(&d.nRow, b.position + 2, 2);
  // A new block holds one flag per group, as nearly every entry does: those
  // are copied at their fixed length.
  constexpr std::size_t kFlags = cBlockData::kGroupCount;
  if (b.flagCount == kFlags) {
    DataFile::CopyBytes(d.vecInheritFlags.data(), b.flags, kFlags);
  } else {
    d.vecInheritFlags.resize(b.flagCount);
    DataFile::CopyBytes(d.vecInheritFlags.data(), b.flags, b.flagCount);
  }
  d.FinishRead(file.Version(), ctx);
  return d;
}

template <class T>
void WritePlaced(std::vector<T>& list, DataFile& file, const DefContext& ctx) {
  file.WriteInt32(static_cast<std::int32_t>(list.size()));
  for (T& d : list) {
    file.WriteInt32(0);
    d.Write(file, ctx);
  }
}

template <class T>
void PadToTwo(std::vector<T>& list) {
  if (list.size() < 2) list.resize(2);
}

template <class T>
void ValidateAll(std::vector<T>& list, const DefContext& ctx) {
  for (T& d : list) d.Validate(ctx);
}

// The references each kind checks beyond its own validation.
void ValidateRefs(std::vector<cCharaData>& list, const DefContext& ctx) {
  for (cCharaData& d : list) d.ValidateRefs(ctx);
}
void ValidateRefs(std::vector<cItemDef>& list, const DefContext& ctx) {
  for (cItemDef& d : list) d.ValidateCommands(ctx);
}

template <class T>
void ValidateList(std::vector<T>& list, const DefContext& ctx) {
  ValidateAll(list, ctx);
  ValidateRefs(list, ctx);
}

// A block's two checks change only that block and read only the palettes'
// lengths, so one pass does both: a large stage is walked once, not twice.
void ValidateList(std::vector<cBlockData>& list, const DefContext& ctx) {
  for (cBlockData& d : list) {
    d.Validate(ctx);
    d.ValidateItemRef(ctx);
  }
}

// The two lists at the end of a stage: the list is replaced by count
// records, each read from its defaults.
bool LoadBgLayers(std::vector<cBgLayer>& list, DataFile& file) { return ReadRecordList(list, file); }
bool LoadTextRecords(std::vector<cTextRecord>& list, DataFile& file) { return ReadRecordList(list, file); }

}  // namespace

// --- the small records ---

cScreenOutRule::cScreenOutRule() {
  UseLayout(g_nDataVersion);
  Clear();
}

void cScreenOutRule::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddInt(&bLeft);
  if (version >= 125) {
    AddInt(&bRight);
    AddInt(&bTop);
    AddInt(&bBottom);
  }
  AddInt(&nMarginLeft);
  AddInt(&nMarginRight);
  AddInt(&nMarginTop);
  AddInt(&nMarginBottom);
}

void cScreenOutRule::Set(std::int32_t edges, std::int32_t margin) {
  bLeft = bRight = bTop = bBottom = edges;
  nMarginLeft = nMarginRight = nMarginTop = nMarginBottom = margin;
}

cBgLayer::cBgLayer() { UseLayout(g_nDataVersion); }

void cBgLayer::RegisterFields(std::int32_t version) {
  ClearLayout();
  if (version >= 62) AddInt(&bShown);
  AddInt(&bFill);
  AddInt(&nFillColour);
  AddInt(&bFront);
  if (version >= 61) {
    AddDouble(&dScrollX);
    AddDouble(&dScrollY);
    AddInt(&bAutoScrollX);
    AddInt(&bAutoScrollY);
  } else {
    AddInt(&g_nDiscard);
    AddInt(&g_nDiscard);
  }
  AddStringField(strImage);
  if (version >= 62) {
    AddDouble(&dOffsetX);
    AddDouble(&dOffsetY);
  } else if (version == 61) {
    AddInt(&g_nDiscard);
    AddInt(&g_nDiscard);
  }
}

cTextRecord::cTextRecord() { UseLayout(g_nDataVersion); }

void cTextRecord::RegisterFields(std::int32_t) {
  ClearLayout();
  AddStringField(strText);
}

// --- the stage ---

cStage::cStage() {
  UseLayout(g_nDataVersion);
  SetDefaults();
}

void cStage::RegisterFields(std::int32_t version) {
  ClearLayout();
  AddStringField(strUnusedText);
  for (const StageSetting& s : kSettings) {
    if (s.nSince > version) continue;
    if (s.pInt)
      AddInt(&(this->*s.pInt));
    else
      AddDouble(&(this->*s.pDouble));
  }
}

void cStage::SetDefaults() {
  Clear();
  vecBlocks.clear();
  vecCharas.clear();
  vecItems.clear();
  vecPaletteBlocks.assign(1, cBlockData());
  vecPaletteCharas.assign(1, cCharaData());
  vecPaletteItems.assign(1, cItemDef());
  for (const StageSetting& s : kSettings) {
    if (s.pInt)
      this->*s.pInt = static_cast<std::int32_t>(s.dDefault);
    else
      this->*s.pDouble = s.dDefault;
  }
  // A new stage shows a plain fill of palette colour 16.
  vecBgLayers.assign(1, cBgLayer());
  vecBgLayers[0].bFill = 1;
  vecTexts.clear();
  vecRankFlags.assign(kStageRankingKinds, 1);
  for (int i = 0; i < kScreenOutRuleCount; ++i) aRules[i].Set(kRuleDefaults[i][0], kRuleDefaults[i][1]);
  SetGameSpeed(nHitLevel);
}

void cStage::Read(DataFile& file) { ReadBody(file, true); }

void cStage::ReadReference(DataFile& file) { ReadBody(file, false); }

void cStage::ReadBody(DataFile& file, bool plainBlocks) {
  cDataRecord::Read(file);
  if (file.IsBroken()) return;
  if (!SizeFits()) {
    file.MarkBroken();
    return;
  }
  if (!ReadIntList(vecRankFlags, file)) return;
  for (cScreenOutRule& rule : aRules) {
    rule.Read(file);
    if (file.IsBroken()) return;
  }
  // Kind-2 templates resolve against this stage's palette as it is filled.
  const PaletteSources lists = PaletteLists();
  const DefContext ctx = DefContextFor(&lists);
  if (!LoadBlocks(vecPaletteBlocks, file, ctx) || !LoadCharas(vecPaletteCharas, file, ctx) ||
      !LoadItems(vecPaletteItems, file, ctx))
    return;
  ResetPaletteEntryZero(vecPaletteBlocks, vecPaletteCharas, vecPaletteItems);
  if (!LoadPlacedBlocks(file, ctx, plainBlocks) || !LoadPlaced(vecCharas, file, ctx) ||
      !LoadPlaced(vecItems, file, ctx))
    return;
  if (!LoadBgLayers(vecBgLayers, file) || !LoadTextRecords(vecTexts, file)) return;
  std::int32_t trailer = 0;
  if (file.Version() >= 173 && !file.ReadInt32(trailer)) return;
  UpgradeOld(file.Version());
  NormalizeWith(plainBlocks);
}

bool cStage::LoadPlacedBlocks(DataFile& file, const DefContext& ctx, bool plainBlocks) {
  if (!plainBlocks) return LoadPlaced(vecBlocks, file, ctx);
  std::int32_t count = 0;
  if (!ReadListCount(file, 12, count)) return false;
  const bool fixed = BlockFields::Registered(file.Version());
  // Each block is also given Normalize's item check here, against the item
  // palette as Normalize pads it (the check looks only at its length).
  DefContext itemCtx = ctx;
  std::vector<cItemDef> padded;
  if (vecPaletteItems.size() < 2) {
    padded.resize(2);
    itemCtx.stage.pItems = &padded;
  }
  PlainBlock plain;
  return AppendEntries(vecBlocks, count, file, [&](std::vector<cBlockData>& list) {
    cBlockData* d = nullptr;
    if (fixed && FindPlainBlock(file, plain)) {
      d = &AppendPlainBlock(list, file, plain, ctx);
    } else {
      d = &list.emplace_back();
      ReadPlacedEntry(*d, file, ctx);
    }
    if (!file.IsBroken()) d->ValidateItemRef(itemCtx);
  });
}

void cStage::UpgradeOld(std::int32_t version) {
  if (version >= DATA_VERSION) return;
  for (const OlderValue& v : kOlderValues)
    if (version < v.nSince) this->*v.pInt = v.nValue;
  for (const OlderCopy& c : kOlderCopies)
    if (version < c.nSince) this->*c.pTo = this->*c.pFrom;
  if (version < 181) {
    vecRankFlags.resize(kStageRankingKinds, 0);
    vecRankFlags[3] = 0;
    vecRankFlags[4] = 0;
  }
  if (version < 754) vecTexts.resize(kOldTextCount);
}

void cStage::Write(DataFile& file) {
  Normalize();
  WriteBody(file);
}

void cStage::WriteBody(DataFile& file) {
  cDataRecord::Write(file);
  WriteIntList(vecRankFlags, file);
  for (cScreenOutRule& rule : aRules) rule.Write(file);
  const PaletteSources lists = PaletteLists();
  const DefContext ctx = DefContextFor(&lists);
  WriteDefinitions(vecPaletteBlocks, file, ctx);
  WriteDefinitions(vecPaletteCharas, file, ctx);
  WriteDefinitions(vecPaletteItems, file, ctx);
  WritePlaced(vecBlocks, file, ctx);
  WritePlaced(vecCharas, file, ctx);
  WritePlaced(vecItems, file, ctx);
  WriteRecordList(vecBgLayers, file);
  WriteRecordList(vecTexts, file);
  file.WriteInt32(kStageTrailer);
}

void cStage::WriteReplayPart(DataFile& file, const cStage& source) const {
  // A scratch copy: saving during play must not change the stage in play.
  cStage body(*this);
  body.Normalize();
  body.CopyFrom(source);
  body.vecRankFlags = source.vecRankFlags;
  body.aRules = source.aRules;
  body.vecBgLayers = source.vecBgLayers;
  body.vecTexts = source.vecTexts;
  body.WriteBody(file);
}

void cStage::Normalize() { NormalizeWith(false); }

void cStage::NormalizeWith(bool placedBlocksChecked) {
  BoundValues();
  const std::int32_t width = LimitBase(nWidth), height = LimitBase(nHeight);
  nLimitLeft = std::min(nLimitLeft, width - 20);
  nLimitRight = std::min(nLimitRight, width - 1);
  nLimitTop = std::min(nLimitTop, height - 15);
  nLimitBottom = std::min(nLimitBottom, height - 1);
  SetGameSpeed(nHitLevel);
  if (static_cast<std::uint32_t>(nMusic) >= static_cast<std::uint32_t>(FlowDataEnv().nBgms)) nMusic = 0;
  // The ranking scenes index five tables.
  if (vecRankFlags.size() < static_cast<std::size_t>(kStageRankingKinds)) vecRankFlags.resize(kStageRankingKinds, 0);
  PadToTwo(vecPaletteBlocks);
  PadToTwo(vecPaletteCharas);
  PadToTwo(vecPaletteItems);
  const PaletteSources lists = PaletteLists();
  const DefContext ctx = DefContextFor(&lists);
  ValidateList(vecPaletteBlocks, ctx);
  ValidateList(vecPaletteCharas, ctx);
  ValidateList(vecPaletteItems, ctx);
  // A placed block checked as it was read stays so: the palettes have only
  // grown since (and a large stage is walked once, not twice).
  if (!placedBlocksChecked) ValidateList(vecBlocks, ctx);
  ValidateList(vecCharas, ctx);
  ValidateList(vecItems, ctx);
  // A carried item must be one of the placed items.
  for (cCharaData& c : vecCharas)
    if (c.nPlacement != -1 && !IndexInList(&vecItems, c.nPlacement)) c.nPlacement = -1;
}

void cStage::BoundValues() {
  for (const StageBound& b : kBounds) this->*b.pInt = std::clamp(this->*b.pInt, -b.nMax, b.nMax);
}

bool cStage::SizeFits() const {
  return nWidth >= 0 && nWidth <= kMaxStageBlocks && nHeight >= 0 && nHeight <= kMaxStageBlocks;
}

void cStage::SetGameSpeed(std::int32_t level) {
  // Outside the setting's range the level is the default: n must never be 0.
  if (level < 1 || level > 19) level = 10;
  nHitLevel = level;
  const bool fine = level >= 11;
  const std::int32_t n = fine ? level - 10 : level;
  nSubSteps = n;
  dSubSteps = n;
  dSubSteps2 = dSubSteps * dSubSteps;
  nSubStepsPerTenth = 6 * n;
  nSubSteps8 = 8 * n;
  dSpeedLimit = fine ? 60.0 : 6.0 * n;
  dSpeedLimitStep = dSpeedLimit / n;
  dGravityStep = dGravity / dSubSteps2;
}

std::int32_t cStage::FindHero() const {
  for (std::size_t i = 0; i < vecCharas.size(); ++i)
    if (vecCharas[i].nGraphic != 0 && vecCharas[i].nOperator == 0) return static_cast<std::int32_t>(i);
  return -1;
}

bool cStage::Load(std::string_view path) {
  cStage read;  // a fresh stage: what an old file lacks takes a new stage's values
  if (!read.LoadFromFile(path)) return false;
  const std::string name = g_StageFileName;
  const std::int32_t resolve = bResolveNewest;
  const std::int32_t loaded = bLoaded;
  *this = std::move(read);
  g_StageFileName = name;
  bResolveNewest = resolve;
  bLoaded = loaded;
  return true;
}
