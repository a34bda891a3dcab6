// The resource databases' records: dedicated character bitmaps, sword types,
// effects, character and screen effects, pictures, sound effects and music.
// Each names its resource and, for images and sounds, the file holding it.
//
// Several records carry an integer (`nExtra`) the player does not use: stored
// from 151 (152 for the bitmaps), and 0 for any file older than 153.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_paths.h"
#include "data/data_record.h"

// Stored sizes are those of the 32-bit layout (record base 20, int 4,
// string 24, vector 12).

class cBmpCharaExcDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 80;
  std::int32_t nExtra = 0;       // from 152
  std::int32_t bBigCells = 0;    // from 172: cells of nCellBlocks × 32 dots
  std::int32_t nCellBlocks = 2;  // from 172
  std::string strName;
  std::string strFile;

  cBmpCharaExcDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
  // Cell edge in dots and cells per row; the stored block count is taken
  // as 1..16 so that no value divides by zero.
  std::int32_t CellEdge() const;
  std::int32_t CellsPerRow() const;
  void CellPosition(std::int32_t cell, std::int32_t& x, std::int32_t& y) const;
};

class cSwordFrame : public cDataRecord {
 public:
  static constexpr int kStoredSize = 60;
  std::int32_t nMoveX = 0;
  std::int32_t nMoveY = 0;
  std::int32_t bMirrorX = 1;  // from 138; the frames are laid out facing left
  std::int32_t bMirrorY = 0;  // from 138
  std::int32_t nPlacement = 0;
  std::int32_t nSrcX = 0;
  std::int32_t nSrcY = 0;
  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;
  std::int32_t nDuration = 0;  // tenths of a second

  cSwordFrame();
  void RegisterFields(std::int32_t version) override;
};

class cSwordTypeDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 108;
  std::int32_t nExtra = 0;  // from 151
  std::string strName;
  std::string strFile;
  std::string strFile2;
  std::vector<cSwordFrame> vecFrames;

  cSwordTypeDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
};

class cEffectFrame : public cDataRecord {
 public:
  static constexpr int kStoredSize = 28;
  std::int32_t nPicture = 0;   // cell number in the effect image
  std::int32_t nDuration = 1;  // tenths of a second

  cEffectFrame();
  void RegisterFields(std::int32_t version) override;
};

class cEffectDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 100;
  std::int32_t nExtra = 0;  // from 151
  std::int32_t nWidth = 32;
  std::int32_t nHeight = 32;
  std::int32_t bGiantScale = 0;  // a hit's effect grows with the giant factor
  std::string strName;
  std::string strFile;
  std::vector<cEffectFrame> vecFrames;

  cEffectDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;
  void Write(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
};

// The one layout of character and screen effects: a kind and five
// parameters whose meaning depends on the kind (parameter 0 is the time).
class EffectKindDef : public cDataRecord {
 public:
  static constexpr int kParams = 5;
  std::int32_t nKind = 1;  // 0 none
  std::int32_t anParams[kParams] = {};
  std::string strName;

  void RegisterFields(std::int32_t version) override;

 protected:
  EffectKindDef();
  // Files of this version or older stored one parameter of some kinds with
  // another meaning; it takes the kind's default.
  static constexpr std::int32_t kOldParamsVersion = 510;
};

class cCharaEffectDef : public EffectKindDef {
 public:
  static constexpr int kStoredSize = 68;
  cCharaEffectDef();
  void Read(DataFile& file) override;
};

class cScrEffectDef : public EffectKindDef {
 public:
  static constexpr int kStoredSize = 68;
  cScrEffectDef();
  void Read(DataFile& file) override;
};

class cPictureDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 72;
  std::int32_t nExtra = 0;  // from 151
  std::string strName;
  std::string strFile;

  cPictureDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
};

class cSoundDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 72;
  std::int32_t nExtra = 0;  // from 151
  std::string strName;
  std::string strFile;  // a WAV file

  cSoundDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
};

class cBgmDef : public cDataRecord {
 public:
  static constexpr int kStoredSize = 76;
  std::int32_t nExtra = 0;     // from 151
  std::int32_t nVolume = 100;  // from 814
  std::string strName;
  std::string strFile;  // Standard MIDI File or Ogg Vorbis

  cBgmDef();
  void RegisterFields(std::int32_t version) override;
  void Read(DataFile& file) override;

  bool FileGamePath(std::string& out) const { return ResourceGamePath(strFile, out); }
};
