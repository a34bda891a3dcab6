// The system sounds: their slots and the numbers the game plays them by.
#pragma once

constexpr int kSystemSeSlots = 17;
// Database sound n (1..) is played from slot n + kDatabaseSoundOffset.
constexpr int kDatabaseSoundOffset = 16;

constexpr int kSoundCursor = 0;           // a menu cursor moved (played by the game thread)
constexpr int kSoundDecide = 1;           // a choice confirmed; a message or wait ended by the decide key
constexpr int kSoundCancel = 2;           // a menu cancelled
constexpr int kSoundRefused = 3;          // a choice refused
constexpr int kSoundMenuOpen = 4;         // the pause key, the map menu opened from the world map
constexpr int kSoundSaved = 5;            // the game saved
constexpr int kSoundPage = 6;             // a page or category changed
constexpr int kSoundHit = 7;              // a character hit
constexpr int kSoundHeroDies = 8;         // player 1 dies
constexpr int kSoundCharaDies = 9;        // another character dies
constexpr int kSoundJumpBlock = 10;       // a jump block launches a character
constexpr int kSoundMessageOpen = 11;     // a message window opens
constexpr int kSoundMessageKey = 12;      // a message window closed by the decide key
constexpr int kSoundTimeLow = 13;         // the time limit runs low
constexpr int kSoundStageEnd = 14;        // a stage ends
constexpr int kSoundExtraLife = 15;       // an extra life gained
constexpr int kSoundRankingEntered = 16;  // a name entered into the rankings
