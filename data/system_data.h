// The project-wide settings: "data\\System.dat". Window title, the texts of
// the menus and fixed screens, the status bar, the play-mode settings, the
// music of the fixed situations, the system sound names, the "System.ini"
// keys, and the compatibility switches that keep projects made with older
// data versions behaving as they did (an old file gets 1, a new project 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_record.h"
#include "data/sys_option_entry.h"

// A menu command: disabled entries are left out of their menu.
struct cCmdEntry : cDataRecord {
  // Stored size in the 32-bit layout: record base 36, flag 4, caption 28.
  static constexpr int kStoredSize = 36 + 4 + 28;

  std::int32_t bEnabled = 1;
  std::string strCaption;

  cCmdEntry();
  explicit cCmdEntry(std::string caption, std::int32_t enabled = 1);
  void RegisterFields(std::int32_t version) override;
};

// One status-bar item.
struct cSysMenuItem : cDataRecord {
  // Stored size in the 32-bit layout: record base 36, six ints 24, label 28.
  static constexpr int kStoredSize = 36 + 24 + 28;

  std::int32_t bShow = 0;
  std::int32_t bIcon = 0;         // the 16 x 16 icon instead of the label
  std::int32_t nDigits = 0;       // counter width in 16-dot characters
  std::int32_t bGaugeNumber = 0;  // the value drawn over the gauge
  std::int32_t nLowThreshold = 0;
  std::int32_t bLowPercent = 0;  // the threshold is a percentage of the maximum
  std::string strLabel;

  cSysMenuItem();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
};

// The ranking settings of one play mode.
struct cSysModeEntry : cDataRecord {
  static constexpr int kRankingKinds = 5;  // score, time left, clear time, HP, SP
  // Stored size in the 32-bit layout: record base 36, flag 4, byte vector 16.
  static constexpr int kStoredSize = 36 + 4 + 16;

  std::int32_t bRanking = 0;
  std::vector<std::uint8_t> vecRankingKinds;

  cSysModeEntry();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;
};

class cSystemData : public cDataRecord {
 public:
  // Lengths the users index by fixed numbers; every read ends with at least
  // these many elements.
  static constexpr std::size_t kCarryGroups = 25;
  static constexpr std::size_t kStatusItems = 5;
  static constexpr std::size_t kPlayModes = 4;  // story, challenge, free play, replay
  static constexpr std::size_t kSystemTexts = 29;
  static constexpr std::size_t kSystemSounds = 17;
  static constexpr std::size_t kSituations = 4;  // title, map, challenge select, options
  static constexpr std::size_t kTitleMenuEntries = 7;
  static constexpr std::size_t kMapMenuEntries = 4;
  static constexpr std::size_t kOptionMenuEntries = 5;
  static constexpr std::size_t kRankingModeNames = 4;
  static constexpr std::size_t kIniKeys = 10;
  static constexpr std::size_t kNoBgmLimit = std::numeric_limits<std::size_t>::max();

  std::string strTitle;

  std::int32_t bExtendByScore = 0;
  std::int32_t nExtendScore = 0;
  std::int32_t bHideStageOnPause = 0;
  std::int32_t bFont2Fast = 0;
  std::int32_t nFontFace = 0;
  std::int32_t nFont2Mode = 0;
  std::int32_t bKeepMarkedFlows = 0;
  std::int32_t bReplaySave = 0;
  std::int32_t bTitleMenuCentred = 0;
  std::int32_t bStoryKeepLives = 0;
  std::int32_t bStoryContinue = 0;
  std::int32_t bMapShowLives = 0;
  std::int32_t nChallengeStages = 0;
  std::int32_t bChallengeFixedCount = 0;
  std::int32_t bMapShowPointScore = 0;
  std::int32_t bMapMenuShowTotal = 0;
  std::int32_t bStoryRestoreOnRetry = 0;
  std::int32_t bStoryPauseRetry = 0;
  std::int32_t bSelectShowScore = 0;
  std::int32_t bSelectShowTotal = 0;
  std::int32_t bChallengeRestoreOnRetry = 0;
  std::int32_t bChallengePauseRetry = 0;
  std::int32_t bFreeRestoreOnRetry = 0;
  std::int32_t bTestRestoreOnRetry = 0;
  std::int32_t bOwnTransparentColor = 0;
  std::uint8_t byTransRed = 0;  // colour channels: 0..255
  std::uint8_t byTransGreen = 0;
  std::uint8_t byTransBlue = 0;
  // Compatibility switches: 1 keeps the behaviour of projects saved before
  // the version in the name; the flow engine and the commands test them by
  // these names.
  // 1: characters and shots start from 0, not the auto-scroll speed; a flying player always takes it
  std::int32_t bCompat214 = 0;
  // 1: a rescale keeps the feet by the body height, not the drawing height
  std::int32_t bCompat261 = 0;
  std::int32_t bAltDeathHandling = 0;
  std::int32_t bPaletteAnimeParts = 0;
  std::int32_t nPaletteAnimeSpeed = 0;
  std::int32_t bPaletteAnime = 0;
  std::int32_t bStoryPauseToMap = 0;
  // 1: a flow offered a trigger sets no fired flag, so it may be offered again in the frame
  std::int32_t bCompat525 = 0;
  // 1: the thunder formation's rows follow at one object's size, not its gap
  std::int32_t bCompat555 = 0;
  // 1: a block change leaves every protected cell alone, not only shown ones
  std::int32_t bCompat637 = 0;
  // 1: a key-sequence step may match on the frame the next step matches
  std::int32_t bCompat669 = 0;
  // 1: a walker rising into a floor line lands on it
  std::int32_t bCompat677 = 0;
  // 1: a time derived from a distance and a speed may stay negative
  std::int32_t bCompat695 = 0;
  // stored and upgraded only; nothing reads it
  std::int32_t bCompat696 = 0;
  // 1: stage-start flows start before appearance is evaluated
  std::int32_t bCompat697 = 0;
  // 1: a warp resolves directions with the character's real flying flag
  std::int32_t bCompat721 = 0;
  // 1: the charge move measures its turn angle from the y axis
  std::int32_t bCompat728 = 0;
  // 1: position conditions take the other's hit-box bottom, not its picture's
  std::int32_t bCompat733 = 0;
  // 1: a flow's fired flag is set as soon as it is offered a trigger
  std::int32_t bCompat744 = 0;
  // 1: a jump command jumps at once or not at all, without waiting for ground
  std::int32_t bCompat749 = 0;
  // 1: a computed expression term keeps its right operand in the term list (10 - 3 - 2 gives 7)
  std::int32_t bCompat752 = 0;
  // 1: a body hit fires its hit events at once, inside the contact pass
  std::int32_t bCompat763A = 0;
  // 1: a shot without power, impact or item only fires its triggers, every sub-step
  std::int32_t bCompat763B = 0;
  // 1: copy offsets move a character's edges but not its start position
  std::int32_t bCompat768 = 0;
  // 1: the straight move ignores its x and y locks
  std::int32_t bCompat773 = 0;
  // 1: a head bump against the map keeps the vertical knock-back speed
  std::int32_t bCompat781 = 0;
  // 1: position conditions leave the other object's rectangle as it stands
  std::int32_t bCompat782 = 0;
  // 1: the straight move's follow-turn applies in every mode, not only mode 0
  std::int32_t bCompat783 = 0;
  // 1: a walker going down a step gains fall speed instead of being held to the ground
  std::int32_t bCompat793 = 0;
  // 1: the ledge turn faces away from the edge whatever the sign of the speed
  std::int32_t bCompat805 = 0;
  // 1: a character pushed down by a block character keeps its vertical knock-back speed
  std::int32_t bCompat808 = 0;
  std::int32_t nD3DDepthChoice = 0;
  std::int32_t nDDDepthChoice = 0;

  // The fifteen lists, in file order.
  std::vector<std::uint8_t> vecCarryFlags;
  std::vector<std::uint8_t> vecCarryResetFlags;
  std::vector<cSysMenuItem> vecStatusItems;
  std::vector<std::int32_t> vecModeLives;
  std::vector<std::int32_t> vecModeInfiniteLives;
  std::vector<cSysModeEntry> vecModes;
  std::vector<std::string> g_SystemTexts;
  std::vector<std::string> vecSystemSoundFiles;
  std::vector<std::int32_t> vecSituationBgm;  // BGM database index, 0 silence
  std::vector<std::uint8_t> vecSituationBgmLoop;
  std::vector<cCmdEntry> vecTitleMenu;
  std::vector<cCmdEntry> vecMapMenu;
  std::vector<cCmdEntry> vecOptionMenu;
  std::vector<std::string> vecRankingModeNames;
  std::vector<cSysOptionEntry> vecIniKeys;

  // The complete default project setting.
  cSystemData();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  // The 29 fixed screen texts, addressed by number.
  std::vector<std::string>& SystemTexts() { return g_SystemTexts; }
  const std::vector<std::string>& SystemTexts() const { return g_SystemTexts; }

  // The enabled ranking kinds of a play mode; 0 when it keeps no ranking.
  int CountModeRankings(int mode) const;

  // The number of BGM records of the loaded databases, against which the
  // situation music is checked on every read and write (the databases load
  // first). Until it is set nothing is cut.
  void SetBgmRecordCount(std::size_t count) { m_nBgmRecords = count; }
  // Situation music that names no BGM record becomes silence.
  void ClampIndexes();

  // Reads into a fresh record and keeps it only when the whole file was
  // read; a missing, broken or newer file leaves this one as it was.
  bool Load(std::string_view path);

 private:
  void SetDefaults();
  void Upgrade(std::int32_t version);
  void PadFixedLists();

  std::size_t m_nBgmRecords = kNoBgmLimit;  // run-time only, never stored
};

// Loaded by start-up from g_DataPaths[DP_SYSTEM_DATA].
extern cSystemData g_SystemData;
