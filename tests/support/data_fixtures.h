// Definitions and palettes built in code and written through the data
// layer's own writers, so tests of later subsystems can make the files a
// game folder needs without committed binaries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/block_data.h"
#include "data/chara_data.h"
#include "data/common_palette.h"
#include "data/flow_data.h"
#include "data/item_def.h"

// A solid block showing chip `graphic` of the block sheet.
cBlockData MakeBlockDef(const std::string& name, std::int16_t graphic = 1);
// A character of the character sheet (operator 0 player, 1 computer) with
// one flow that always runs: a wait of `waitTenths` tenths of a second.
cCharaData MakeCharaDef(const std::string& name, std::int8_t op = 1, std::int16_t waitTenths = 10);
// An item of the item sheet whose one command plays sound effect `sound`.
cItemDef MakeItemDef(const std::string& name, std::int32_t sound = 1);
// A flow with no trigger, conditions or keys and one wait command.
cFlow MakeWaitFlow(std::int16_t tenths);

// Entry 0 (none) and one definition of each type.
cCommonPalette MakeCommonPalette();
// Writes the palette as the game reads it ("data\\CommonPalette.cpal9" is
// where start-up looks). False when the file could not be written.
bool WriteCommonPaletteFile(std::string_view path, cCommonPalette& palette);

// One definition's bytes as a file holds them (without the version word),
// and the way back. Reading fails on a broken or incompletely read buffer.
template <class T>
std::string DefinitionBytes(T& def, const DefContext& ctx) {
  DataFile file = DataFile::ForWriting("");
  def.Write(file, ctx);
  return file.Bytes();
}

template <class T>
bool ReadDefinition(T& def, const std::string& bytes, std::int32_t version, const DefContext& ctx) {
  DataFile file = DataFile::ForReading(bytes, version);
  def.Read(file, ctx);
  return !file.IsBroken() && file.Remaining() == 0;
}
