#include "tests/support/game_folder.h"

#include "platform/win/file_system.h"
#include "tools/default_game.h"

bool MakeGameFolder(const ScopedGameFolder& folder, std::string& error) {
  if (!WriteDefaultGame(FromNativePath(folder.Path()), error)) return false;
  // The default "ask" would open the start dialog in every run; the runs
  // that test it ask for it again. A System.ini already there is kept.
  const std::string iniPath = folder.File("System.ini");
  std::string ini = ReadText(iniPath);
  const std::size_t at = ini.rfind("Direct3D=2", 0) == 0 ? 0 : ini.find("\nDirect3D=2");
  if (at == std::string::npos) return true;
  ini.replace(ini.find("Direct3D=2", at), 10, "Direct3D=1");
  WriteText(iniPath, ini);
  return true;
}
