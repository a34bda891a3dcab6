// The request that starts a database piece as the stage music.
#pragma once

// Stores the stage music's loop flag and asks the main window to play database
// piece `number` (0 stops the stage music); returns once it is served.
void PlayDatabaseBgm(int number, int loop);
