// The label tables of the setting vocabulary: the words for the values of the
// definition, stage, world-map and display settings, and for the conditions,
// flows and command options of the flow engine. The label at index i names
// value i unless a table says otherwise, and each plain table ends with an
// empty entry. The player reads the settings as numbers and looks nothing up
// here, except that the character-state table copies its value labels from some
// of these tables when it is built.
#pragma once

#include <array>

#include "data/command_labels.h"

// --- Block definitions.

// Off or on, a block setting; also the values of the states 向き固定 and オートスクロールとシンクロ.
extern const std::array<const char*, 3> g_BlockOffOnLabels;
// The palette a definition belongs to.
extern const std::array<const char*, 3> g_DefPaletteLabels;
// Where a definition inherits a group of settings from.
extern const std::array<const char*, 4> g_InheritLabels;
// The same, from the common palette only.
extern const std::array<const char*, 3> g_InheritCommonLabels;
// The same, from the stage palette only.
extern const std::array<const char*, 3> g_InheritStageLabels;
// The same, with no source.
extern const std::array<const char*, 2> g_InheritNoneLabels;
// The bitmap group a graphic number refers to; also the kinds of グラフィックの変更.
extern const std::array<const char*, 6> g_GraphicKindLabels;
// A second table of the same graphic kinds.
extern const std::array<const char*, 6> g_GraphicKindLabels2;
// Off or on, a block setting; also the values of the state 透明.
extern const std::array<const char*, 3> g_BlockOffOnLabels2;
// Hidden, shown, or shown in the editor only.
extern const std::array<const char*, 4> g_VisibilityLabels;
// Whether a block collides, and whether the hero dies touching it.
extern const std::array<const char*, 4> g_BlockHitLabels;
// None at value 0, then the numbers 0 to 7 at values 1 to 8.
extern const std::array<const char*, 10> g_NoneOrNumberLabels;
// What a block does to a character standing on it.
extern const std::array<const char*, 7> g_BlockEffectLabels;
// None, the common palette or the stage palette.
extern const std::array<const char*, 4> g_NoneOrPaletteLabels;
// None or the common palette.
extern const std::array<const char*, 3> g_NoneOrCommonLabels;

// --- Character definitions.

// Who moves a character.
extern const std::array<const char*, 3> g_ControllerLabels;
// A list with the one entry "1".
extern const std::array<const char*, 2> g_OneEntryLabels;
// Flying; also the values of the state 飛行.
extern const std::array<const char*, 5> g_FlyingLabels;
// Invincibility; also the values of the state 無敵.
extern const std::array<const char*, 4> g_InvincibleLabels;
// Off or on, a character setting.
extern const std::array<const char*, 3> g_CharaOffOnLabels;
// Giant size with none first; also the values 1 to 10 of the state 巨大化.
extern const std::array<const char*, 11> g_GiantLabels;
// Giant size without none.
extern const std::array<const char*, 10> g_GiantSizeLabels;
// Shape of the view range.
extern const std::array<const char*, 6> g_SightShapeLabels;
// Which hit area a test uses.
extern const std::array<const char*, 5> g_HitAreaLabels;
// Which coordinates a screen test checks.
extern const std::array<const char*, 5> g_ScreenTestLabels;
// How the range and group conditions combine.
extern const std::array<const char*, 4> g_RangeGroupLabels;

// --- Item definitions.

// How often an item can be picked up.
extern const std::array<const char*, 4> g_ItemPickupLabels;

// --- Stage settings.

// Scroll mode of a stage.
extern const std::array<const char*, 3> g_ScrollModeLabels;
// The side at which the block map grows or shrinks horizontally.
extern const std::array<const char*, 3> g_ResizeHorzLabels;
// The side at which the block map grows or shrinks vertically.
extern const std::array<const char*, 3> g_ResizeVertLabels;
// Speed levels with their speed limits.
extern const std::array<const char*, 20> g_SpeedLevelLabels;
// Collision levels.
extern const std::array<const char*, 7> g_HitLevelLabels;
// Vertical placement.
extern const std::array<const char*, 3> g_VertPlaceLabels;
// Vertical placement, short labels.
extern const std::array<const char*, 3> g_VertPlaceShortLabels;
// Hidden, shown, or the frame only.
extern const std::array<const char*, 4> g_FrameDisplayLabels;
// Colours, 虹 last.
extern const std::array<const char*, 9> g_ColourLabels;
// Horizontal or vertical.
extern const std::array<const char*, 3> g_OrientationLabels;

// --- World map.

// Kinds of world-map cell.
extern const std::array<const char*, 4> g_WorldCellLabels;
// What follows the last world.
extern const std::array<const char*, 4> g_AfterLastWorldLabels;

// --- Sword types.

// Direction of a sword type.
extern const std::array<const char*, 5> g_SwordDirLabels;

// --- Display and colours.

// 8 bits with a palette or 24 bits without.
extern const std::array<const char*, 3> g_ColourFormatLabels;
// Colour depth of the display.
extern const std::array<const char*, 4> g_ColourDepthLabels;
// Colour depth of the display, without 8 bit.
extern const std::array<const char*, 3> g_ColourDepthNo8Labels;
// Colours with none first.
extern const std::array<const char*, 11> g_NoneOrColourLabels;

// --- Conditions.

// Condition kinds. Kind 0, no condition, has an empty label, so the table is read by index and
// never walked.
extern const std::array<const char*, 9> g_CondKindLabels;
// How the conditions of a list combine.
extern const std::array<const char*, 3> g_CondListModeLabels;
// Whom a distance condition measures against.
extern const std::array<const char*, 6> g_DistanceObjectLabels;
// Direction of a distance condition; 円 is the distance between centres.
extern const std::array<const char*, 8> g_DistanceDirLabels;
// Inside or outside the distance.
extern const std::array<const char*, 3> g_DistanceSideLabels;
// Hidden, shown, or shown in a test play only.
extern const std::array<const char*, 4> g_TestPlayDisplayLabels;

// --- Flows and triggers.

// Flow group letters, "-" for no group.
extern const std::array<const char*, 28> g_FlowGroupLabels;
// Flow groups with all first.
extern const std::array<const char*, 28> g_FlowGroupAllLabels;
// Lower-case group letters.
extern const std::array<const char*, 28> g_FlowGroupLowerLabels;
// Trigger kinds of a flow.
extern const std::array<const char*, 24> g_FlowTriggerLabels;

// --- Objects of commands and status terms.

// Self or target 1 to 4, the objects of フローの操作.
extern const std::array<const char*, 6> g_SelfTargetLabels;
// The same, a second table.
extern const std::array<const char*, 6> g_SelfTargetLabels2;
// Self, target 1 to 4 or the system, the objects of ステータスの操作2.
extern const std::array<const char*, 7> g_SelfTargetSystemLabels;
// The hero or target 1 to 4.
extern const std::array<const char*, 6> g_HeroTargetLabels;
// The hero, target 1 to 4 or the system.
extern const std::array<const char*, 7> g_HeroTargetSystemLabels;

// --- Flow operations.

// Operation of フローの操作.
extern const std::array<const char*, 7> g_FlowOpLabels;
// Which flows フローの操作 acts on.
extern const std::array<const char*, 4> g_FlowOpScopeLabels;

// --- Statuses and variables.

// Status or variable.
extern const std::array<const char*, 3> g_StatusOrVarLabels;
// Source of a status-condition operand.
extern const std::array<const char*, 5> g_OperandSourceLabels;
// Common or stage variable.
extern const std::array<const char*, 3> g_VarKindLabels;
// Plain, percent of the maximum, or percent of the current value.
extern const std::array<const char*, 4> g_CalcModeLabels;
// The one value of the state 消滅.
extern const std::array<const char*, 2> g_VanishStateLabels;
// Common, stage or character variable.
extern const std::array<const char*, 4> g_VarKindCharaLabels;
// Character variables 1 to 8.
extern const std::array<const char*, 9> g_CharaVarLabels;
// Operators of a status operation.
extern const std::array<const char*, 8> g_StatusOperatorLabels;
// Comparisons of a status condition.
extern const std::array<const char*, 9> g_StatusCompareLabels;
// If or if not.
extern const std::array<const char*, 3> g_CondSenseLabels;

// --- Character conditions and keys.

// Character conditions of ステータス条件3.
extern const std::array<const char*, 6> g_CharaCondLabels;
// How the keys of a key condition combine.
extern const std::array<const char*, 4> g_KeyCondModeLabels;
// State of one key in a key condition: any, pressed, released.
extern const std::array<const char*, 4> g_KeyStateLabels;

// --- Stage clear, messages, targets, removal and items.

// Where ステージクリア leads.
extern const std::array<const char*, 5> g_StageClearDestLabels;
// Facing of the hero in the next stage.
extern const std::array<const char*, 4> g_NextStageFacingLabels;
// Position of a message.
extern const std::array<const char*, 10> g_MessagePosLabels;
// How long a message stays.
extern const std::array<const char*, 4> g_MessageTimeLabels;
// Source of ターゲットの設定.
extern const std::array<const char*, 12> g_TargetSourceLabels;
// Search range of ターゲットの設定.
extern const std::array<const char*, 4> g_TargetRangeLabels;
// What ターゲットの設定 does when nothing is found.
extern const std::array<const char*, 3> g_TargetMissLabels;
// What 消滅 removes.
extern const std::array<const char*, 7> g_VanishKindLabels;
// Range of 消滅.
extern const std::array<const char*, 3> g_VanishRangeLabels;
// Palette of アイテムの取得.
extern const std::array<const char*, 3> g_GetItemPaletteLabels;
// The same, the common palette only.
extern const std::array<const char*, 2> g_GetItemCommonLabels;

// --- Pictures, effects and backgrounds.

// Placement of an effect or a picture.
extern const std::array<const char*, 6> g_PlacementLabels;
// How long a picture stays.
extern const std::array<const char*, 4> g_PictureTimeLabels;
// Playback of a character or screen effect: normal, reversed, there and back.
extern const std::array<const char*, 4> g_EffectPlaybackLabels;
// What 背景の変更 does with a layer: show, hide, toggle.
extern const std::array<const char*, 4> g_BgLayerOpLabels;

// --- Movement.

// How the goal of a move is given.
extern const std::array<const char*, 3> g_MoveGoalLabels;
// How the goal of ワープ is given.
extern const std::array<const char*, 7> g_WarpGoalLabels;
// Direction options of a move.
extern const std::array<const char*, 14> g_MoveDirLabels;
// Coordinates, with the placement position first.
extern const std::array<const char*, 5> g_CoordModeLabels;
// Coordinates of a warp goal.
extern const std::array<const char*, 4> g_WarpCoordLabels;
// Target 1 to 4.
extern const std::array<const char*, 5> g_TargetSlotLabels;
// Turning direction of a circle move.
extern const std::array<const char*, 5> g_CircleTurnLabels;
// Facing options of 向き変更.
extern const std::array<const char*, 13> g_TurnLabels;
// Which two of time, speed and distance a move gives.
extern const std::array<const char*, 4> g_MoveSpecLabels;
// Time or speed.
extern const std::array<const char*, 3> g_TimeOrSpeedLabels;
// How the height of a jump is decided.
extern const std::array<const char*, 4> g_JumpHeightLabels;
// Distance unit.
extern const std::array<const char*, 3> g_DistanceUnitLabels;

// --- Effects.

// Character-effect kinds of g_CharaEffectParams from kind 1 (kind 0 has no label): index i names
// kind i + 1.
extern const std::array<const char*, 17> g_CharaEffectKindLabels;
// Notes on the character-effect kinds, indexed as the kinds.
extern const std::array<const char*, 17> g_CharaEffectNoteLabels;
// Screen-effect kinds of g_ScrEffectParams from kind 1 (kind 0 has no label): index i names kind
// i + 1.
extern const std::array<const char*, 14> g_ScrEffectKindLabels;
// Notes on the screen-effect kinds, indexed as the kinds.
extern const std::array<const char*, 14> g_ScrEffectNoteLabels;

// --- Item commands.

// Operation of フローの変更.
extern const std::array<const char*, 4> g_FlowChangeOpLabels;
// Group of フローの変更, delete all first.
extern const std::array<const char*, 28> g_FlowChangeGroupLabels;

// --- Shots and summons.

// Shot formations, numbered as the formations of g_ShotFormationParams.
extern const std::array<const char*, 7> g_ShotFormationLabels;
// Target, hero or self, a shot setting.
extern const std::array<const char*, 4> g_ShotAimLabels;
// Shot movements, numbered as the movements of g_ShotMoveParams.
extern const std::array<const char*, 11> g_ShotMoveLabels;
// What ブロック召喚 does.
extern const std::array<const char*, 4> g_SummonBlockOpLabels;
// Palette a summon takes its definition from.
extern const std::array<const char*, 3> g_SummonPaletteLabels;
// The same, the common palette only.
extern const std::array<const char*, 2> g_SummonCommonLabels;
// Setting of a summoned object: as its palette entry says, as the summoner, or by number.
extern const std::array<const char*, 4> g_SummonSettingLabels;

// --- Statuses and states.

// Character statuses by status number, with the ranges the editor offers. The
// status operations and the code language clamp by their own ranges, never by
// these rows.
extern const std::array<cStatusLabel, 15> g_CharaStatusLabels;
// Game statuses, the statuses of the system as an object.
extern const std::array<cStatusLabel, 5> g_GameStatusLabels;
// The character states that ステータスの操作2 sets and ステータス条件2 tests. Built
// at start-up from the setting tables above, which are constant-initialised and
// so always ready before it.
extern const std::array<cStateLabel, 7> g_CharaStateLabels;
