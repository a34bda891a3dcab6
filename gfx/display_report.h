// The display block of the report log and the graphics queries behind it.
#pragma once

#include <string>

// Appends the display block; 0 when the report cannot be opened.
int WriteDisplayReport(int detail);
// The Direct3D part of the block (what the software device can say about
// itself); 0 without a Direct3D back end.
int WriteDxDiagReport(std::string& block, int detail);
// Total and free video memory in MB; both 0 without a DirectDraw object.
void GetVideoMemoryMB(int* total, int* freeMB);
// The leading number of the display driver's interface version.
int GetDdiVersion();
