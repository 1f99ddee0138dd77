#pragma once

class QScrollArea;

// The scroll area of the spaces and sheets: frameless, drawing nothing of its own so the HUD
// backdrop shows through, its content as wide as the area (no horizontal bar), the vertical bar
// shown only when `verticalBar`.
QScrollArea* clearScrollArea(bool verticalBar = true);
