// The default game's common palette, "data\\CommonPalette.cpal9": the
// blocks, characters and items any stage may place, summon or hand out,
// drawn with cells of the play screen's sheets.
// - Blocks: grass, earth and bricks; spikes that hurt the hero; a spring
//   that throws it up; a belt that carries it left; a healing stone that
//   gives it the heart's effect while it stands there.
// - Characters: a shooter that turns to the hero and fires at it; a knight
//   that paces and swings its sword, its armour dented by a hit; a frog
//   that hops; an imp that flies straight ahead; a summoner that calls
//   imps, blinks away when hit and takes its imps along when it dies; a
//   digger that takes away the wall it walks into; a chest that spills
//   coins at the hero's touch and is gone; a sign whose message shows the
//   keys found (common variable 1) and holds the game until the decide key.
// - Items: a coin (100 points), a heart (1 HP), a key (common variable 1
//   up by one, a note of the count over the hero), a clock (30 seconds
//   more), a warp door that sends the hero eight blocks to the right, a
//   fire gem that lets the hero shoot on button 2, and the goal flag.
#pragma once

#include <string>

class cCommonPalette;
class cDatabase;

// Entries of the palette's lists, in list order; 0 is the empty entry.
enum DefaultPaletteBlock : int {
  kPalGrass = 1,
  kPalEarth,
  kPalBrick,
  kPalSpikes,
  kPalSpring,
  kPalBelt,
  kPalHealingStone,
  kPalBlockCount
};
enum DefaultPaletteChara : int {
  kPalShooter = 1,
  kPalKnight,
  kPalFrog,
  kPalImp,
  kPalSummoner,
  kPalDigger,
  kPalChest,
  kPalSign,
  kPalCharaCount
};
enum DefaultPaletteItem : int {
  kPalCoin = 1,
  kPalHeart,
  kPalKey,
  kPalClock,
  kPalWarpDoor,
  kPalFireGem,
  kPalGoal,
  kPalItemCount
};

// Sounds, and the blink the showcase adds, are looked up by name in the
// database (0, none, where it has no such record).
cCommonPalette DefaultCommonPalette(const cDatabase& database);
// Writes it under the folder ("" for the current one), checked against the
// database's counts as the program will read it; false with a reason.
bool WriteDefaultPalette(const std::string& folder, const cDatabase& database, std::string& error);
// The knight's blade, the database's one sword type, and its pictures
// ("bmp\\Sword.bmp" facing left, "bmp\\Sword_R.bmp" facing right).
void AddDefaultSword(cDatabase& database);
bool WriteDefaultSwordPictures(const std::string& folder, std::string& error);
