#include "tools/default_palette.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "data/common_palette.h"
#include "data/data_paths.h"
#include "data/database.h"
#include "data/param_blocks.h"
#include "tools/default_shapes.h"
#include "tools/flow_builders.h"

namespace {

// ---- the knight's blade: drawn out, thrust, held ----

constexpr const char* kSwordLeftFile = "bmp\\Sword.bmp";
constexpr const char* kSwordRightFile = "bmp\\Sword_R.bmp";
constexpr int kSwordCellHeight = 8;
struct SwordStroke {
  int length;
  int tenths;
};
constexpr SwordStroke kSwordStrokes[] = {{16, 1}, {28, 1}, {28, 2}};

// One blade in its 32-dot cell, the hilt at the owner's end: the right end
// of a blade held facing left.
void Blade(DIBSECTION_DATA& p, int cell, int length, bool facingRight) {
  const int x = cell * kCell;
  const auto at = [&](int from, int width) { return facingRight ? x + from : x + length - from - width; };
  ShadedBox(p, at(length - 3, 3), 0, 3, kSwordCellHeight, kGoldRamp);
  FillBox(p, at(length - 6, 3), 3, 3, 2, kWoodRamp.mid);
  FillBox(p, at(1, length - 7), 2, length - 7, 1, kGreyRamp.light);
  FillBox(p, at(1, length - 7), 3, length - 7, 2, kGreyRamp.mid);
  FillBox(p, at(1, length - 7), 5, length - 7, 1, kGreyRamp.shade);
  FillBox(p, at(0, 1), 3, 1, 2, kGreyRamp.mid);  // the point
  Outline(p, x, 0, kCell, kSwordCellHeight);
}

DIBSECTION_DATA SwordPicture(bool facingRight) {
  DIBSECTION_DATA p = MakeGamePicture(kCell * static_cast<int>(std::size(kSwordStrokes)), kSwordCellHeight);
  for (std::size_t k = 0; k < std::size(kSwordStrokes); ++k)
    Blade(p, static_cast<int>(k), kSwordStrokes[k].length, facingRight);
  return p;
}

// ---- pictures: cells of the block, character, item and shot sheets ----

constexpr int kFromBlockSheet = 0;
constexpr int kFromCharaSheet = 1;
constexpr int kFromItemSheet = 2;

// Block chips 1 grass, 2 earth, 3 bricks; the others bevelled blocks in
// turn grey, blue, yellow, green bricks, purple, pale bricks, brown.
constexpr int kChipGrass = 1, kChipEarth = 2, kChipBrick = 3, kChipGrey = 4, kChipBlue = 5, kChipYellow = 6,
              kChipGreenBricks = 7, kChipPurple = 8, kChipPaleBricks = 9, kChipBrown = 10;
// Character rows: odd rows walk upright, even rows crawl, each in its hue.
constexpr int kRowShooter = 3, kRowFrog = 4, kRowKnight = 5, kRowDentedKnight = 7, kRowDigger = 8, kRowSummoner = 9,
              kRowImp = 10;
// Item pictures 1 coin, 2 flag, 3 heart, the others gems.
constexpr int kPicCoin = 1, kPicFlag = 2, kPicHeart = 3, kPicKeyGem = 4, kPicClockGem = 5, kPicFireGem = 6;
// Shot sheet rows.
constexpr int kShotFireball = 3, kShotHeroFire = 5;

// ---- flow vocabulary ----

constexpr int kTrigAlways = 0;
constexpr int kTrigDamaged = 1;
constexpr int kTrigDied = 3;
constexpr int kTrigHitChara = 4;
constexpr int kTrigBlockSide = 10;

// Direction options of moves, shots and warps.
constexpr int kAhead = 0, kBack = 1, kRight = 3;
constexpr int kCmdStraightMove = 2;
constexpr int kCmdGroundTurnMove = 3;
constexpr int kFaceTarget1 = 2;         // 向き変更
constexpr int kFaceAwayFromBlock = 11;  // 向き変更
constexpr int kFlowOpPause = 2, kFlowOpResume = 3, kFlowOpById = 2;
constexpr int kVanishDescendants = 2, kVanishEverywhere = 1;
constexpr int kState2Vanish = 0;  // ステータスの操作2: the vanish state
constexpr int kStatusHp = 1;
constexpr int kOwnerGame = 5, kGameScore = 3;
constexpr int kOpAdd = 1;
constexpr int kItemKind = kItemKindOffset;  // item kind = character kind - 15
constexpr int kKeyButton2 = 12;             // key lists 10..18: none, then buttons 1 to 8
// The flow the fire gem gives the hero: replaced, never stacked, when the
// gem is taken again.
constexpr int kFireFlowId = 9;
// The summoner's calling flow, paused while it blinks away.
constexpr int kSummonFlowId = 1;
// Common variable that counts the keys found; the key's note and the sign
// show it through a message tag.
constexpr const char* kKeyNoteText = "Key! You have #1C.";
constexpr const char* kSignText = "Look for the keys!\nKeys found: #1C_2Z.\nPress Z";
constexpr const char* kClockCode = "sys.time = sys.time + 30";
// Added by the showcase stage's records; the palette borrows its blink.
constexpr const char* kBlinkEffect = "Show blink";

// The database records the entries name, found once.
struct Records {
  std::int16_t jump, shot, item, explosion, blink;
};

Records FindRecords(const cDatabase& database) {
  return {DatabaseRecordNamed(database.vecSounds, "Jump"), DatabaseRecordNamed(database.vecSounds, "Shot"),
          DatabaseRecordNamed(database.vecSounds, "Item"), DatabaseRecordNamed(database.vecSounds, "Explosion"),
          DatabaseRecordNamed(database.vecCharaEffects, kBlinkEffect)};
}

cFlow FlowOf(int trigger, std::initializer_list<cFlowCommand> commands) {
  cFlow flow;
  flow.nTrigger = static_cast<std::int8_t>(trigger);
  flow.vecCommands = commands;
  return flow;
}

cFlowCommand Sounding(cFlowCommand c, std::int16_t sound) {
  c.nSound = sound;
  c.nSoundMode = 1;  // only while on screen
  return c;
}

// A move of the kind: speed in tenths of a dot a frame; 0 tenths of a
// second runs once a frame, the flow starting again next frame.
cFlowCommand Move(int kind, int direction, int speedTenths, std::int16_t tenths = 0) {
  cFlowCommand move = FlowCommandOf(0, kind);
  NewEdMove(move.pMove);
  move.pMove->nDirection = static_cast<std::int8_t>(direction);
  move.pMove->nSpeed = static_cast<std::int16_t>(speedTenths);
  move.nDuration = tenths;
  return move;
}

cFlowCommand Turn(int how) { return WithParams(FlowCommandOf(0, kCmdTurn), {how}); }

// Walls turn the walkers round.
cFlow TurnAtWalls() { return FlowOf(kTrigBlockSide, {Turn(kFaceAwayFromBlock)}); }

// Target slot 1 takes the hero.
cFlowCommand TargetHero() { return FlowCommandOf(0, kCmdSetTarget); }

// One fireball straight ahead, or at target 1; its life in tenths of a
// second.
cFlowCommand Fireball(int graphic, int speedTenths, int lifeTenths, bool aimed) {
  cFlowCommand shot = FlowCommandOf(0, kCmdShot);
  NewEdShot(shot.pShot);
  cEdShot& s = *shot.pShot;
  s.nCount = 1;
  s.nDirection = kAhead;
  s.bAim = aimed ? 1 : 0;
  s.nGraphic = static_cast<std::int16_t>(graphic);
  s.nSpeed = static_cast<std::int16_t>(speedTenths);
  s.bLifeLimit = 1;
  s.nLife = static_cast<std::int16_t>(lifeTenths);
  s.nVanish = 1;
  s.nPower = 1;
  return shot;
}

cFlowCommand Sword(int power) {
  cFlowCommand sword = FlowCommandOf(0, kCmdSword);
  NewEdShot(sword.pShot);
  sword.pShot->nMoveType = 0;  // the database's first sword type
  sword.pShot->nPower = power;
  return sword;
}

// count objects of the palette's entry in a row ahead, interval half
// blocks apart; a summoned character or item stays lifeTenths.
cFlowCommand Summon(int kind, int entry, int count, int interval, int lifeTenths) {
  cFlowCommand summon = FlowCommandOf(0, kind);
  NewEdShot(summon.pShot);
  cEdShot& s = *summon.pShot;
  s.nCount = static_cast<std::int8_t>(count);
  s.nFormParam[0] = static_cast<std::int16_t>(interval);
  s.nDirection = kAhead;
  s.nSummonPalette = 0;  // the common palette
  s.nSummonNo = static_cast<std::int16_t>(entry);
  s.nRange = static_cast<std::int16_t>(lifeTenths);
  return summon;
}

cFlowCommand Warp(int family, int direction, int halfBlocks) {
  cFlowCommand warp = FlowCommandOf(family, family == 0 ? kCmdWarp : kCmdWarp - kItemKind);
  NewEdMove(warp.pMove);
  warp.pMove->nSpecMode = 0;  // by direction and distance
  warp.pMove->nDirection = static_cast<std::int8_t>(direction);
  warp.pMove->nDistance = static_cast<std::int16_t>(halfBlocks);
  return warp;
}

cFlowCommand FlowOp(int op, int flowId) {
  return WithParams(FlowCommandOf(0, kCmdFlowOp), {op, kFlowOpById, flowId, 0});
}

cFlowCommand PlaySound(std::int16_t sound) { return WithParams(FlowCommandOf(0, kCmdSound), {sound}); }

cFlowCommand Blink(const Records& r) {
  cFlowCommand blink = WithParams(FlowCommandOf(0, kCmdCharaEffect), {r.blink, 0, 0});
  blink.bParallel = 1;
  return blink;
}

// ---- characters ----

cCharaData Enemy(const char* name, int source, int picture, int hp, int bodyPower, int score) {
  cCharaData c;
  c.strName = name;
  c.nGraphicSource = static_cast<std::int8_t>(source);
  c.nGraphic = static_cast<std::int16_t>(picture);
  c.nFacing = 0;  // towards a hero coming from the left
  c.nMaxHP = hp;
  c.nBodyPower = bodyPower;
  c.nScore = score;
  return c;
}

// Turns to the hero and fires at it every two seconds.
cCharaData Shooter(const Records& r) {
  cCharaData c = Enemy("Shooter", kFromCharaSheet, kRowShooter, 2, 1, 200);
  c.vecFlows = {FlowOf(kTrigAlways, {TargetHero(), Turn(kFaceTarget1),
                                     Sounding(Fireball(kShotFireball, 30, 30, true), r.shot), WaitTenths(20)})};
  return c;
}

// Paces and swings its sword every two seconds; a hit dents its armour.
cCharaData Knight(const Records& r) {
  cCharaData c = Enemy("Knight", kFromCharaSheet, kRowKnight, 4, 1, 400);
  c.vecFlows = {
      FlowOf(kTrigAlways, {Move(kCmdGroundTurnMove, kAhead, 8)}),
      TurnAtWalls(),
      FlowOf(kTrigAlways, {WaitTenths(20), Sounding(Sword(2), r.shot)}),
      FlowOf(kTrigDamaged,
             {WithParams(FlowCommandOf(0, kCmdGraphic), {kFromCharaSheet, kRowDentedKnight, 0}), Blink(r)}),
  };
  return c;
}

// Every second a hop ahead, three half blocks high.
cCharaData Frog(const Records& r) {
  cCharaData c = Enemy("Frog", kFromCharaSheet, kRowFrog, 1, 1, 100);
  cFlowCommand ahead = Move(kCmdStraightMove, kAhead, 20, 8);
  ahead.bParallel = 1;  // carries it forward through the jump
  c.vecFlows = {FlowOf(kTrigAlways, {WaitTenths(10), ahead,
                                     Sounding(WithParams(FlowCommandOf(0, kCmdJump), {0, 0, 3, 0, 0}), r.jump)}),
                TurnAtWalls()};
  return c;
}

// Flies straight ahead; what the summoner calls.
cCharaData Imp() {
  cCharaData c = Enemy("Imp", kFromCharaSheet, kRowImp, 1, 1, 50);
  c.nMoveMode = 1;
  c.nActiveRange = 3;  // flies on off screen until its time is up
  c.vecFlows = {FlowOf(kTrigAlways, {Move(kCmdStraightMove, kAhead, 15)}), TurnAtWalls()};
  return c;
}

// Calls an imp every three seconds; hit, it stops calling, blinks six half
// blocks back and calls again a second later; dead, its imps go with it.
cCharaData Summoner(const Records& r) {
  cCharaData c = Enemy("Summoner", kFromCharaSheet, kRowSummoner, 3, 1, 500);
  cFlow calling = FlowOf(kTrigAlways, {WaitTenths(30), Summon(kCmdSummonChara, kPalImp, 1, 0, 100)});
  calling.nFlowId = kSummonFlowId;
  c.vecFlows = {
      calling,
      FlowOf(kTrigDamaged, {FlowOp(kFlowOpPause, kSummonFlowId), PlaySound(r.explosion), Warp(0, kBack, 6), Blink(r),
                            WaitTenths(10), FlowOp(kFlowOpResume, kSummonFlowId)}),
      FlowOf(kTrigDied, {WithParams(FlowCommandOf(0, kCmdVanish), {kVanishDescendants, 0, kVanishEverywhere})}),
  };
  return c;
}

// Walks, and takes away the block a wall stops it at (a protected block
// stays).
cCharaData Digger() {
  cCharaData c = Enemy("Digger", kFromCharaSheet, kRowDigger, 2, 1, 200);
  cFlowCommand dig = Summon(kCmdSummonBlock, kPalBrick, 1, 0, 0);
  dig.pShot->nBlockSummonMode = 1;  // erase
  c.vecFlows = {FlowOf(kTrigAlways, {Move(kCmdGroundTurnMove, kAhead, 6)}), FlowOf(kTrigBlockSide, {dig})};
  return c;
}

// Harmless; the hero's touch spills three coins ahead of it and it is gone.
cCharaData Chest(const Records& r) {
  cCharaData c = Enemy("Chest", kFromBlockSheet, kChipBrown, 1, 0, 0);
  c.vecFlows = {FlowOf(kTrigHitChara, {Sounding(Summon(kCmdSummonItem, kPalCoin, 3, 2, 300), r.item),
                                       WithParams(FlowCommandOf(0, kCmdStatus2), {0, kState2Vanish, 0})})};
  return c;
}

// The count of keys in a framed window at the screen centre that holds the
// game until the decide key; a pause after it lets the hero walk on.
cCharaData Sign() {
  cCharaData c = Enemy("Sign", kFromBlockSheet, kChipPaleBricks, 1, 0, 0);
  c.vecFlows = {FlowOf(kTrigHitChara, {HeldMessage(kSignText), WaitTenths(30)})};
  return c;
}

// ---- items ----

cItemDef Item(const char* name, int source, int picture, std::int16_t sound,
              std::initializer_list<cFlowCommand> commands) {
  cItemDef item;
  item.strName = name;
  item.nGraphicSource = static_cast<std::int8_t>(source);
  item.nGraphic = static_cast<std::int16_t>(picture);
  item.nSound = sound;
  item.vecCommands = commands;
  return item;
}

cFlowCommand ItemCommand(int charaKind) { return FlowCommandOf(1, charaKind - kItemKind); }

// Adds to a status of the taker (owner 0) or of the game (owner 5).
cFlowCommand AddToStatus(int owner, int status, int amount) {
  cFlowCommand add = ItemCommand(kCmdStatus);
  add.vecParams.at(3) = owner;
  add.vecParams.at(4) = status;
  add.vecParams.at(5) = kOpAdd;
  add.vecParams.at(7) = amount;
  if (status == kStatusHp && owner != kOwnerGame) add.vecParams.at(16) = 1;  // the HP gauge shows it
  return add;
}

cFlowCommand AddToCommonVar(int number, int amount) {
  cFlowCommand add = ItemCommand(kCmdStatus);
  add.vecParams.at(0) = 1;  // a variable
  add.vecParams.at(1) = 0;  // common
  add.vecParams.at(2) = number;
  add.vecParams.at(5) = kOpAdd;
  add.vecParams.at(7) = amount;
  return add;
}

// Two seconds over the hero, the game going on.
cFlowCommand KeyNote() {
  cFlowCommand note = ItemCommand(kCmdMessage);
  note.strText = kKeyNoteText;
  note.vecParams.at(0) = 4;   // above the hero
  note.vecParams.at(6) = 2;   // ended by time
  note.vecParams.at(7) = 20;  // tenths
  note.vecParams.at(9) = 1;   // tags
  note.vecParams.at(14) = 1;  // window frame
  return note;
}

cFlowCommand ClockCode() {
  cFlowCommand code = ItemCommand(kCmdCode);
  code.strText = kClockCode;
  return code;
}

// While button 2 is pressed, a fast fireball ahead.
cFlow HeroFireFlow(const Records& r) {
  cFlow fire = FlowOf(kTrigAlways, {Sounding(Fireball(kShotHeroFire, 60, 10, false), r.shot), WaitTenths(3)});
  fire.nFlowId = kFireFlowId;
  fire.vecKeyConds.push_back(AnyPressedKeys({kKeyButton2}));
  return fire;
}

cFlowCommand GiveFireFlow(const Records& r) {
  cFlowCommand give = WithParams(FlowCommandOf(1, kItemCmdChangeFlow), {1, kFireFlowId});  // replace
  give.vecSubFlows = {HeroFireFlow(r)};
  return give;
}

std::vector<cItemDef> Items(const Records& r) {
  std::vector<cItemDef> items(kPalItemCount);
  items[kPalCoin] = Item("Coin", kFromItemSheet, kPicCoin, r.item, {AddToStatus(kOwnerGame, kGameScore, 100)});
  items[kPalHeart] = Item("Heart", kFromItemSheet, kPicHeart, r.item, {AddToStatus(0, kStatusHp, 1)});
  items[kPalKey] = Item("Key", kFromItemSheet, kPicKeyGem, r.item, {AddToCommonVar(1, 1), KeyNote()});
  items[kPalClock] =
      Item("Clock", kFromItemSheet, kPicClockGem, 0, {ClockCode(), WithParams(ItemCommand(kCmdSound), {r.item})});
  items[kPalWarpDoor] = Item("Warp door", kFromBlockSheet, kChipPurple, r.explosion, {Warp(1, kRight, 16)});
  items[kPalWarpDoor].nPickUpMode = 1;  // a door for every visit
  items[kPalWarpDoor].bShowWhenTaken = 0;
  items[kPalFireGem] = Item("Fire gem", kFromItemSheet, kPicFireGem, r.item, {GiveFireFlow(r)});
  // The next stage; the number is kept in range for a later change to it.
  items[kPalGoal] = Item("Goal", kFromItemSheet, kPicFlag, 0, {WithParams(ItemCommand(kCmdStageClear), {0, 1})});
  return items;
}

// ---- blocks ----

cBlockData Block(const char* name, int chip) {
  cBlockData b;
  b.strName = name;
  b.nGraphic = static_cast<std::int16_t>(chip);
  return b;
}

std::vector<cBlockData> Blocks() {
  std::vector<cBlockData> blocks(kPalBlockCount);
  blocks[kPalGrass] = Block("Grass", kChipGrass);
  blocks[kPalEarth] = Block("Earth", kChipEarth);
  blocks[kPalBrick] = Block("Brick", kChipBrick);
  blocks[kPalSpikes] = Block("Spikes", kChipGrey);
  blocks[kPalSpikes].nHit = 2;  // deadly to the hero's side
  blocks[kPalSpring] = Block("Spring", kChipYellow);
  blocks[kPalSpring].nStandEffect = 1;  // a jump of eight half blocks
  blocks[kPalSpring].nStandValue = 8;
  blocks[kPalBelt] = Block("Belt", kChipBlue);
  blocks[kPalBelt].nStandEffect = 4;  // carried left, two dots a frame
  blocks[kPalBelt].nStandValue = 20;
  blocks[kPalHealingStone] = Block("Healing stone", kChipGreenBricks);
  blocks[kPalHealingStone].nItemSource = 1;  // the common palette's heart
  blocks[kPalHealingStone].nItemIndex = kPalHeart;
  return blocks;
}

std::vector<cCharaData> Charas(const Records& r) {
  std::vector<cCharaData> charas(kPalCharaCount);
  charas[kPalShooter] = Shooter(r);
  charas[kPalKnight] = Knight(r);
  charas[kPalFrog] = Frog(r);
  charas[kPalImp] = Imp();
  charas[kPalSummoner] = Summoner(r);
  charas[kPalDigger] = Digger();
  charas[kPalChest] = Chest(r);
  charas[kPalSign] = Sign();
  return charas;
}

}  // namespace

cCommonPalette DefaultCommonPalette(const cDatabase& database) {
  const Records records = FindRecords(database);
  cCommonPalette palette;
  palette.vecBlocks = Blocks();
  palette.vecCharas = Charas(records);
  palette.vecItems = Items(records);
  return palette;
}

bool WriteDefaultPalette(const std::string& folder, const cDatabase& database, std::string& error) {
  const std::string path = (folder.empty() ? "" : folder + "\\") + g_DataPaths[DP_COMMON_PALETTE];
  const ScopedFlowDataCounts counts(database);
  cCommonPalette palette = DefaultCommonPalette(database);
  if (!palette.SaveToFile(path)) return error = "cannot write " + path, false;
  return true;
}

void AddDefaultSword(cDatabase& database) {
  cSwordTypeDef sword;
  sword.strName = "Blade";
  sword.strFile = kSwordLeftFile;
  sword.strFile2 = kSwordRightFile;
  sword.vecFrames.clear();
  for (std::size_t k = 0; k < std::size(kSwordStrokes); ++k) {
    cSwordFrame frame;
    frame.nSrcX = kCell * static_cast<int>(k);
    frame.nWidth = kSwordStrokes[k].length;
    frame.nHeight = kSwordCellHeight;
    frame.nDuration = kSwordStrokes[k].tenths;
    sword.vecFrames.push_back(frame);
  }
  database.vecSwordTypes.assign(1, sword);
}

bool WriteDefaultSwordPictures(const std::string& folder, std::string& error) {
  const std::string root = folder.empty() ? "" : folder + "\\";
  for (const bool right : {false, true}) {
    const std::string path = root + (right ? kSwordRightFile : kSwordLeftFile);
    if (!WriteGamePicture(path, SwordPicture(right))) return error = "cannot write " + path, false;
  }
  return true;
}
